#pragma once
#include "ui/form2_window.h"

#include <QString>

// The print progress window's behaviour: its Cancel button asks the running print to stop,
// through the window's tag.
class Form2 : public Form2Window {
    Q_OBJECT

public:
    static inline const QString kQuit = QStringLiteral("Quit");

    explicit Form2(QWidget* parent = nullptr);

    // A free text the window carries; "Quit" is the stop request.
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Command1_Click();

    QString m_tag;
};
