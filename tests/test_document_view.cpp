#include "files/windows_1252.h"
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
    EXPECT_EQ(view.lineCount(), 4); // 4096 + 4096 + 1808, then "end"
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.firstVisibleLine(), 3);
    view.repaint();
}

TEST(DocumentView, ALoadedTextWithItsLineBreaksHasTheLinesOfAScan)
{
    // The loader hands its CR LF positions over in place of a scan, with the text decoded or
    // as the CD's bytes; lines of any length, long ones cut where the scan cuts them, must
    // come out the same, and so must what is shown, what a range reads and the value.
    const std::vector<std::vector<int>> texts = {
        {}, {0}, {5, 0, 7}, {4095, 4096, 4097}, {8192, 0, 8193}, {12289}, {1, 4096}, {4097, 0},
    };
    // Characters of the code page's upper half among plain ones: the bytes decode to them.
    const QByteArray kFill = "w\x80\xe9\x93z\xff";
    DocumentView scanned, given, bytes;
    for (const auto& lengths : texts) {
        QByteArray raw;
        std::vector<qsizetype> breaks;
        for (const int n : lengths) {
            breaks.push_back(raw.size());
            raw += "\r\n";
            for (int i = 0; i < n; ++i)
                raw += kFill[i % kFill.size()];
        }
        const QString text = files::decodeWindows1252(raw);
        scanned.setText(text);
        std::vector<qsizetype> breaksToo = breaks;
        given.setText(text, std::move(breaks));
        bytes.setText(raw, std::move(breaksToo), &files::decodeWindows1252);
        for (const DocumentView* view : {&given, &bytes}) {
            SCOPED_TRACE(view == &given ? "decoded" : "bytes");
            ASSERT_EQ(view->lineCount(), scanned.lineCount()) << lengths.size();
            for (qsizetype i = 0; i < scanned.lineCount(); ++i) {
                EXPECT_EQ(view->lineStart(i), scanned.lineStart(i)) << "line " << i;
                EXPECT_EQ(view->lineEnd(i), scanned.lineEnd(i)) << "line " << i;
                EXPECT_EQ(view->lineEndsParagraph(i), scanned.lineEndsParagraph(i)) << "line " << i;
            }
            EXPECT_EQ(view->textLength(), text.size());
            EXPECT_EQ(view->shownLength(), scanned.shownLength());
            EXPECT_EQ(view->shownText(0, view->shownLength()), scanned.shownText(0, scanned.shownLength()));
            EXPECT_EQ(view->shownText(1, view->shownLength() - 1),
                      scanned.shownText(1, scanned.shownLength() - 1));
            EXPECT_EQ(view->textPart(3, 9000), text.mid(3, 9000));
            EXPECT_EQ(view->textPart(text.size() - 2, 10), text.mid(text.size() - 2, 10));
        }
        // The whole value is made only when asked for, and then reads as the decoded text.
        EXPECT_EQ(bytes.toPlainText(), scanned.toPlainText());
        EXPECT_EQ(bytes.text(), text);
        EXPECT_EQ(bytes.textPart(2, 5), text.mid(2, 5));
    }
    // A string set after bytes is the value again.
    bytes.setText(QStringLiteral("\r\nplain"));
    EXPECT_EQ(bytes.text(), "\r\nplain");
    EXPECT_EQ(bytes.textPart(2, 3), "pla");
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
