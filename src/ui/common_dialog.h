#pragma once
#include <QWidget>

// The print-dialog component: never shown itself, it holds the dialog's settings and opens the
// desktop's print dialog through the platform service.
class CommonDialog : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool cancelError READ cancelError WRITE setCancelError)
    Q_PROPERTY(int copies READ copies WRITE setCopies)
    Q_PROPERTY(unsigned flags READ flags WRITE setFlags)

public:
    explicit CommonDialog(QWidget* parent = nullptr);

    // When set, a cancelled dialog is an error the caller must handle.
    bool cancelError() const { return m_cancelError; }
    void setCancelError(bool on) { m_cancelError = on; }
    int copies() const { return m_copies; }
    void setCopies(int copies) { m_copies = copies; }
    // Print-dialog flags in the desktop's numbering (platform::PrintDialogFlag).
    unsigned flags() const { return m_flags; }
    void setFlags(unsigned flags) { m_flags = flags; }

    // Opens the print dialog with these settings; on confirmation reads the chosen number of
    // copies back and returns true. False when the user cancelled.
    bool showPrinter();

    void setVisible(bool visible) override;

private:
    bool m_cancelError = false;
    int m_copies = 1;
    unsigned m_flags = 0;
};
