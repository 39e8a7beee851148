#include "ui/application_setup.h"

#include "ui/accessible_controls.h"
#include "ui/document_view_accessible.h"

#include <QAccessible>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <qpa/qplatformfontdatabase.h>

#include <algorithm>

QStringList faceSubstitutes(const QString& declaredFace)
{
    // The declared faces were drawn to the widths of Arial and Times; the Liberation faces keep
    // those widths, where DejaVu, the desktop's usual fallback, is a good deal wider and wraps or
    // cuts the values that the labels were sized for.
    if (declaredFace == QLatin1String("MS Sans Serif"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    if (declaredFace == QLatin1String("MS Serif"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"),
                QStringLiteral("DejaVu Serif")};
    return {};
}

void setUpApplication()
{
    const QStringList families = QFontDatabase::families();
    const auto isInstalled = [&families](const QString& family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    for (const QString& face : {QStringLiteral("MS Sans Serif"), QStringLiteral("MS Serif")}) {
        QFont::removeSubstitutions(face);
        // Where the face itself is installed (on Windows) it is used as it is.
        if (isInstalled(face))
            continue;
        // The declared name becomes another name of the installed face, so that it is found at
        // once: a substitution is tried only after the name has failed to match, and each
        // failure and each face with substitutes costs the desktop's fallback list (a sort
        // of every installed font) before the first frame.
        const QStringList substitutes = faceSubstitutes(face);
        const auto present = std::find_if(substitutes.cbegin(), substitutes.cend(), isInstalled);
        if (present != substitutes.cend())
            QPlatformFontDatabase::registerAliasToFontFamily(*present, face);
        else
            QFont::insertSubstitutions(face, substitutes);
    }
    // Text is drawn as the program first drew it: glyphs fully hinted on whole-pixel advances,
    // with no kerning or ligatures where the script needs no shaping. The labels were sized to
    // those widths; and the first frame, almost all text, is spared most of its glyph work.
    QFont text = QGuiApplication::font();
    text.setHintingPreference(QFont::PreferFullHinting);
    text.setStyleStrategy(QFont::StyleStrategy(text.styleStrategy() | QFont::PreferNoShaping));
    QGuiApplication::setFont(text);
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(documentViewAccessibleFactory);
        QAccessible::installFactory(ssCommandAccessibleFactory);
        QAccessible::installFactory(gaugeAccessibleFactory);
    }
}
