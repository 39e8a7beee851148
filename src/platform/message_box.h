#pragma once
#include <QString>

namespace platform {

// The title every box carries when its caller names none.
inline const QString kAppTitle = QStringLiteral("Tarvolin CD '96");

// Desktop message-box type values and answers.
enum MsgBoxType : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNO = 4,
    MB_ICONQUESTION = 32,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
};
enum MsgBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Blocks until answered; title is never empty here.
    virtual int show(const QString& prompt, int type, const QString& title) = 0;
};

MessageBoxService& messageBoxes();
// Replaces the service (tests); nullptr restores the Qt one.
void setMessageBoxes(MessageBoxService* service);

// Shows a box through the current service; an empty title becomes kAppTitle.
int MsgBox(const QString& prompt, int type = MB_OK, const QString& title = QString());

// CR LF, a lone CR and a lone LF each become one line break.
QString normaliseLineBreaks(const QString& text);

} // namespace platform
