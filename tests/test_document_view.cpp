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

TEST(DocumentView, ALoadedTextWithItsLineBreaksHasTheLinesOfAScan)
{
    // The loader hands its CR LF positions over in place of a scan; lines of any length, long
    // ones cut where the scan cuts them, must come out the same, and so must what is shown.
    const std::vector<std::vector<int>> texts = {
        {}, {0}, {5, 0, 7}, {4095, 4096, 4097}, {8192, 0, 8193}, {12289}, {1, 4096}, {4097, 0},
    };
    DocumentView scanned, given;
    for (const auto& lengths : texts) {
        QString text;
        std::vector<qsizetype> breaks;
        for (const int n : lengths) {
            breaks.push_back(text.size());
            text += QStringLiteral("\r\n") + QString(n, QChar(u'w'));
        }
        scanned.setText(text);
        given.setText(text, std::move(breaks));
        ASSERT_EQ(given.lineCount(), scanned.lineCount()) << lengths.size();
        for (qsizetype i = 0; i < scanned.lineCount(); ++i) {
            EXPECT_EQ(given.lineStart(i), scanned.lineStart(i)) << "line " << i;
            EXPECT_EQ(given.lineEnd(i), scanned.lineEnd(i)) << "line " << i;
            EXPECT_EQ(given.lineEndsParagraph(i), scanned.lineEndsParagraph(i)) << "line " << i;
        }
        EXPECT_EQ(given.shownLength(), scanned.shownLength());
        EXPECT_EQ(given.shownText(0, given.shownLength()), scanned.shownText(0, scanned.shownLength()));
        EXPECT_EQ(given.toPlainText(), scanned.toPlainText());
    }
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
