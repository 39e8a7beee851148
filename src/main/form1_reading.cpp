// Reading long guides: scrolling from the keyboard wherever the focus stands, copying text
// out, finding a word in the text on show, its size, and a fixed-width face for the maps and
// tables that guides draw in characters. None of it changes Text6's value or moves the focus.
#include "main/form1.h"

#include "common/text_search.h"
#include "files/settings_file.h"
#include "files/windows_1252.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "ui/document_view.h"
#include "ui/find_window.h"
#include "ui/window_setup.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <array>
#include <cmath>

namespace {

constexpr qreal kDeclaredPoints = 9.75;
// The sizes Ctrl+Plus and Ctrl+Minus step through.
constexpr std::array<qreal, 15> kPointSteps = {6, 7, 8, 9, 9.75, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36};
const QString kSizeKey = QStringLiteral("Text6/pointSize");
const QString kFixedKey = QStringLiteral("Text6/fixedWidth");

qreal steppedSize(qreal now, int direction)
{
    if (direction > 0) {
        for (qreal s : kPointSteps)
            if (s > now + 0.01)
                return s;
        return kPointSteps.back();
    }
    for (auto it = kPointSteps.rbegin(); it != kPointSteps.rend(); ++it)
        if (*it < now - 0.01)
            return *it;
    return kPointSteps.front();
}

} // namespace

void Form1::connectReading()
{
    m_declaredText6Font = ui.Text6->font();
    m_textPoints = kDeclaredPoints;
    m_fixedFace = false;
    // A damaged or foreign settings file is the declared look.
    const auto settings = files::SettingsFile::load(files::SettingsFile::defaultPath());
    if (const auto size = settings.value(kSizeKey)) {
        bool ok = false;
        const qreal points = size->toDouble(&ok);
        if (ok && points >= kPointSteps.front() && points <= kPointSteps.back())
            m_textPoints = points;
    }
    if (const auto fixed = settings.value(kFixedKey))
        m_fixedFace = *fixed == QLatin1String("true");
    applyReadingLook();
    m_places.read(settings);

    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::Key_F3), [this] { findAgain(false); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findAgain(true); });
    // Scrolling with keys no control of this window uses for itself (the list gives Ctrl with
    // these the meaning of the plain key, which it keeps).
    const std::pair<QKeyCombination, QAbstractSlider::SliderAction> scrolls[] = {
        {Qt::CTRL | Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::CTRL | Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::CTRL | Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
        {Qt::CTRL | Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
        {Qt::CTRL | Qt::Key_Home, QAbstractSlider::SliderToMinimum},
        {Qt::CTRL | Qt::Key_End, QAbstractSlider::SliderToMaximum},
    };
    for (const auto& [keys, step] : scrolls)
        shortcut(QKeySequence(keys),
                 [this, step = step] { ui.Text6->verticalScrollBar()->triggerAction(step); });

    // Text6's context menu is its actions, in this order; each also answers its keys wherever
    // the focus stands in this window.
    const auto action = [this](const QString& text, const QList<QKeySequence>& keys, auto handler) {
        auto* a = new QAction(text, ui.Text6);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, handler);
        ui.Text6->addAction(a);
        return a;
    };
    const auto separator = [this] {
        auto* a = new QAction(ui.Text6);
        a->setSeparator(true);
        ui.Text6->addAction(a);
    };
    m_reading.copy = action(QStringLiteral("&Copy"), {QKeySequence::Copy}, [this] { copySelection(); });
    m_reading.selectAll =
        action(QStringLiteral("Select &All"), {QKeySequence::SelectAll}, [this] { ui.Text6->selectAll(); });
    separator();
    m_reading.find = action(QStringLiteral("&Find..."), {QKeySequence::Find}, [this] { showFind(); });
    separator();
    m_reading.larger = action(QStringLiteral("&Larger Text"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                              [this] { stepTextSize(+1); });
    m_reading.smaller = action(QStringLiteral("&Smaller Text"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                               [this] { stepTextSize(-1); });
    m_reading.normalSize = action(QStringLiteral("&Normal Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                                  [this] { stepTextSize(0); });
    m_reading.fixedFace = action(QStringLiteral("Fi&xed-Width Face"), {QKeySequence(Qt::CTRL | Qt::Key_M)},
                                 [this] { toggleFixedFace(); });
    m_reading.fixedFace->setCheckable(true);
    m_reading.fixedFace->setChecked(m_fixedFace);
    ui.Text6->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Ctrl+C is ours only while there is a selection; otherwise the focused control copies.
    m_reading.copy->setEnabled(false);
    connect(ui.Text6, &DocumentView::selectionChanged, this,
            [this] { m_reading.copy->setEnabled(ui.Text6->selectionLength() > 0); });
    connect(ui.Text6, &DocumentView::selectedByMouse, this, [this] {
        // As X desktops do, a mouse selection is also the one a middle click pastes.
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(ui.Text6->selectedText(), QClipboard::Selection);
    });
    ui.Text6->viewport()->installEventFilter(this);
}

void Form1::applyReadingLook()
{
    QFont f = m_fixedFace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : m_declaredText6Font;
    f.setPointSizeF(m_textPoints);
    ui.Text6->setFont(f);
}

void Form1::saveReadingLook(const QString& key, const QString& value)
{
    // Only what changed: another run's changes to the file stay. A look that cannot be kept
    // is still the look of this run.
    (void)files::SettingsFile::change(files::SettingsFile::defaultPath(),
                                      [&](files::SettingsFile& settings) { settings.setValue(key, value); });
}

void Form1::showDocument(const QString& text, const QString& dosPath)
{
    setText6(text);
    reopenAtPlace(dosPath);
}

void Form1::showDocument(files::TextBytes&& file, const QString& dosPath)
{
    leavePlace();
    // Kept as the CD's bytes: a long walkthrough is shown without being decoded as a whole.
    ui.Text6->setText(std::move(file.text), std::move(file.lineBreaks), &files::decodeWindows1252);
    reopenAtPlace(dosPath);
}

void Form1::reopenAtPlace(const QString& dosPath)
{
    m_onShow = ReadingPlaces::identify(dosPath);
    if (m_onShow && m_reopenAtPlaces)
        ui.Text6->scrollToLine(m_places.lineOf(*m_onShow));
}

void Form1::leavePlace()
{
    if (!m_onShow)
        return;
    m_places.leave(*m_onShow, ui.Text6->firstVisibleLine(), files::SettingsFile::defaultPath());
    m_onShow.reset();
}

void Form1::stepTextSize(int direction)
{
    const qreal next = direction == 0 ? kDeclaredPoints : steppedSize(m_textPoints, direction);
    if (std::abs(next - m_textPoints) < 0.01)
        return;
    m_textPoints = next;
    applyReadingLook();
    saveReadingLook(kSizeKey, QString::number(m_textPoints));
}

void Form1::copySelection()
{
    if (ui.Text6->selectionLength() > 0)
        QGuiApplication::clipboard()->setText(ui.Text6->selectedText());
}

void Form1::toggleFixedFace()
{
    m_fixedFace = !m_fixedFace;
    m_reading.fixedFace->setChecked(m_fixedFace);
    applyReadingLook();
    saveReadingLook(kFixedKey, m_fixedFace ? QStringLiteral("true") : QStringLiteral("false"));
}

bool Form1::readingWheel(QEvent* e)
{
    if (e->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(e);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // A wheel turns in notches of 120; touchpads send parts of one, which add up.
    m_wheelTurn += wheel->angleDelta().y();
    while (std::abs(m_wheelTurn) >= 120) {
        stepTextSize(m_wheelTurn > 0 ? +1 : -1);
        m_wheelTurn -= m_wheelTurn > 0 ? 120 : -120;
    }
    return true;
}

FindWindow* Form1::findWindow() const { return m_find; }

void Form1::showFind()
{
    if (!m_find) {
        m_find = new FindWindow(this);
        connect(m_find, &FindWindow::findRequested, this, [this](bool backwards) {
            m_foundQuery.reset();
            findAgain(backwards);
        });
        // Off the text it searches: under the main window where the screen has room, else
        // over the window's lower half, which holds the list and the game's details.
        const QRect main = frameGeometry();
        const QSize size = m_find->frameGeometry().size();
        const int below = main.bottom() + 8;
        const int top = below + size.height() <= platform::screen().size().height()
                            ? below
                            : main.bottom() - size.height() - 8;
        m_find->move(platform::keptOnScreen({main.right() - size.width() - 8, top}, size));
        // Its whole frame is known only once it is up; kept on the screen then too.
        new window_setup::PlaceWhenShown(
            m_find,
            [find = m_find.data()](const QSize& outer) { return platform::keptOnScreen(find->pos(), outer); },
            window_setup::PlaceWhenShown::When::FirstShow);
    }
    m_foundQuery.reset();
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    m_find->textBox->setFocus();
    m_find->textBox->selectAll();
}

void Form1::findAgain(bool backwards)
{
    if (findFoundAgain(backwards))
        return;
    if (!m_find || m_find->textBox->text().isEmpty()) {
        showFind();
        return;
    }
    DocumentView* view = ui.Text6;
    const QString text = view->text();
    common::SearchRequest request;
    request.needle = m_find->textBox->text();
    request.matchCase = m_find->matchCase->isChecked();
    request.direction = backwards ? common::SearchDirection::Backward : common::SearchDirection::Forward;
    const bool marked = view->selectionLength() > 0;
    // After the match on show, or from the top (the end, going back) when there is none.
    const qsizetype from = backwards ? (marked ? view->selectionStart() : text.size())
                                     : (marked ? view->selectionStart() + 1 : 0);
    const auto hit = common::findWrapping(text, from, request);
    if (!hit) {
        view->setSelection(0, 0);
        platform::MsgBox(QStringLiteral("Cannot find \"") + request.needle + QStringLiteral("\""));
        return;
    }
    view->setSelection(*hit, request.needle.size());
    view->scrollToOffset(*hit);
}
