#include "ui/document_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(DocumentView, KeepsItsValueAndShowsLines)
{
    DocumentView view;
    view.resize(300, 200);
    const QString value = "\r\nfirst\r\nsecond\rthird\nfourth";
    view.setText(value);
    EXPECT_EQ(view.text(), value);
    EXPECT_EQ(view.toPlainText(), "\nfirst\nsecond\nthird\nfourth");
    EXPECT_EQ(view.lineCount(), 5);
    view.setText(QString());
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_TRUE(view.text().isEmpty());
}

TEST(DocumentView, LongLinesArePaintedInPiecesAndScrollingStopsAtTheLastLine)
{
    DocumentView view;
    view.resize(300, 200);
    view.show();
    QString value(10000, QChar(u'x'));
    value += "\r\nend";
    view.setText(value);
    EXPECT_EQ(view.text(), value);
    EXPECT_EQ(view.lineCount(), 4);  // 4096 + 4096 + 1808, then "end"
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.firstVisibleLine(), 3);
    view.repaint();
}

TEST(DocumentView, KeysDoNotChangeTheText)
{
    DocumentView view;
    view.setText("a\r\nb");
    view.show();
    view.setFocus();
    for (int key : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, "a");
        QApplication::sendEvent(&view, &press);
    }
    EXPECT_EQ(view.text(), "a\r\nb");
}
