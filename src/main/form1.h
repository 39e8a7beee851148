#pragma once
#include "catalogue/text_query.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "files/text_file.h"
#include "main/form2.h"
#include "main/reading_places.h"
#include "ui/form1_window.h"
#include "ui/form3_window.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

namespace common {
enum class DocumentKind : quint8;
}

class Form4;
class FindAll;
class FindWindow;
class QAction;
class Form1Focus;
class SSCommand;

// The main window's behaviour: start-up, the catalogue queries, the record view and the
// document texts.
class Form1 : public Form1Window {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; the caller shows the window afterwards.
    void Form_Load();
    // Why the CD at a CdRoot cannot be read, in a message naming the drive; nullopt when it can.
    static std::optional<QString> cdUnreadableMessage(const QString& cdRoot);

    // The value of Text6: the assembled text with its CR LF pairs, as printing reads it.
    QString text6() const;
    void setText6(const QString& text);

    // Walks the current result of Data1 into List1, then re-reads Data1.
    void ListFill();
    void ListCategory(const QString& category);
    void ResetButtons();
    void LoadTextFile(const QString& name);
    void ShowUtilityInfo(const QString& name);

    // Other windows this one owns (null until loaded).
    Form3Window* splash() const { return m_splash; }
    Form6* utilityCopier() const { return m_form6; }
    // The publisher picker once it has been loaded; closed with this window.
    void setPublisherPicker(QWidget* picker) { m_form4 = picker; }

    // The publisher picker (form1_publisher.cpp): opened from the List menu, its pick lists
    // one publisher's games.
    Form4* publisherPicker() const;

    // Reading long guides: scrolling (Ctrl with Page Down, Page Up, Down, Up, Home, End), copying
    // (a mouse selection in Text6, Ctrl+A, Ctrl+C), find (Ctrl+F, F3, Shift+F3), text size
    // (Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+wheel) and a fixed-width face (Ctrl+M), the last two
    // kept between runs.
    struct ReadingActions {
        QAction* copy = nullptr;
        QAction* selectAll = nullptr;
        QAction* find = nullptr;
        QAction* larger = nullptr;
        QAction* smaller = nullptr;
        QAction* normalSize = nullptr;
        QAction* fixedFace = nullptr;
    };
    // Text6's context menu shows its actions in order, these among them; another entry goes
    // in with ui.Text6->insertAction().
    const ReadingActions& readingActions() const { return m_reading; }
    void copySelection();
    FindWindow* findWindow() const;
    void showFind();
    void findAgain(bool backwards);
    void stepTextSize(int direction); // +1 larger, -1 smaller, 0 the declared size
    void toggleFixedFace();
    qreal textPoints() const { return m_textPoints; }
    bool fixedFace() const { return m_fixedFace; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void connectHandlers();
    // After a configuration that was read: a CD that cannot be read is named in one message
    // once the window is shown (each CD file would otherwise fail on its own, unexplained).
    void nameUnreadableCd();
    void connectReading();
    void applyReadingLook();
    void saveReadingLook(const QString& key, const QString& value);
    // A CD document into Text6, reopened where the reader left it; leavePlace() keeps the
    // place of the one on show before it goes.
    void showDocument(const QString& text, const QString& dosPath);
    void showDocument(files::TextBytes&& file, const QString& dosPath);
    void reopenAtPlace(const QString& dosPath);
    void leavePlace();
    bool readingWheel(QEvent* e);
    void setHeading(const QString& text);
    void setListHeading(const QString& text);
    void setLook(SSCommand* button, bool selected);
    // The chosen document button selected, the other two plain.
    void selectDocumentButton(SSCommand* chosen);
    void selectFirstEntry();
    // A CD text below the CD root; on failure the box that says why, and nullopt.
    std::optional<files::TextBytes> readDocument(const QString& name);

    // Handlers.
    void List1_Click();
    void Allgame_Click();
    void OperatingSystem_Click(const QString& heading, const QString& source);
    void Command3D1_Click();
    void Command3D2_Click();
    void Command3D3_Click();
    void Command3D4_Click();
    void about_Click();
    void exit_Click();

    // Publisher picker (form1_publisher.cpp).
    void connectPublisher();
    void Publisher_Click();
    void buildPublisherList(Form4* picker);
    void pickPublisher(const QString& publisher);

    // Help texts in the text editor, and the programs on the CD.
    void connectLaunches();
    void openHelpText(const QString& name, const QString& failure);
    void troubleshoting_Click();
    void hexhelp_Click();
    void vfw11e_Click();
    void view_cat_Click();

    Form1Focus* m_focus = nullptr;
    QPointer<Form3Window> m_splash;
    QPointer<Form6> m_form6;
    QPointer<QWidget> m_form4;
    QPointer<FindWindow> m_find;
    ReadingActions m_reading;
    QFont m_declaredText6Font;
    qreal m_textPoints = 9.75;
    bool m_fixedFace = false;
    int m_wheelTurn = 0;
    ReadingPlaces m_places;
    std::optional<ReadingPlaces::Document> m_onShow; // the CD document Text6 shows, if any
    bool m_reopenAtPlaces = true; // not while start-up shows its first game

    // Printing (form1_print.cpp): the print command, PrintText and the progress window.
public:
    // Prints one copy with the progress window. False when the printer failed: the progress
    // window is closed and the message shown, and no further copy should be tried.
    bool PrintText(const QString& text);
    // The progress window while it is loaded; null otherwise.
    Form2* progressWindow() const { return m_form2; }

private:
    void connectPrint();
    void print_Click();
    Form2* loadForm2();
    void unloadForm2();
    bool printFailed(const QString& what);

    QPointer<Form2> m_form2;
    bool m_printing = false; // a print command runs; another one waits for it to end

    // The hex-editor kit installer, opened from the Hexeditor menu item (form1_copy.cpp).
public:
    Form5* hexInstaller() const { return m_form5; }

private:
    void connectCopy();
    void Hexeditor_Click();
    QPointer<Form5> m_form5;

    // Find in all games (form1_find_all.cpp): Ctrl+Shift+F opens the window; an opened row
    // shows its game and document with the first match marked, and F3 goes on from there.
public:
    FindAll* findAllWindow() const;
    QAction* findAllAction() const { return m_findAllAction; }
    void showFindAll();

private:
    void connectFindAll();
    void openFound(const QString& title, common::DocumentKind kind, const catalogue::TextQuery& query);
    // F3 and Shift+F3 after a row was opened; false when the Find window's word is the one.
    bool findFoundAgain(bool backwards);
    QPointer<FindAll> m_findAll;
    QAction* m_findAllAction = nullptr;
    std::optional<catalogue::TextQuery> m_foundQuery;

    // Start-up (form1_startup.cpp): the catalogue that Form_Load opens, read before the window
    // exists, from the program's first line.
public:
    static void readCatalogueEarly();
};
