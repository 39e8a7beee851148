#include "platform/font_warm_up.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtGlobal>

#include <string>
#include <thread>

#if defined(Q_OS_LINUX) && defined(TARVOLIN_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#define TARVOLIN_WARM_UP_FONTS 1
#endif

namespace platform {

namespace {
const char kDesktopSans[] = "Sans Serif";

#ifdef TARVOLIN_WARM_UP_FONTS
// The face fontconfig ranks first for the name, asked as Qt asks when it looks for it: upright,
// in the desktop's language.
std::string firstFaceFor(const char* family)
{
    std::string face;
    FcPattern* pattern = FcPatternCreate();
    FcPattern* defaults = FcPatternCreate();
    if (!pattern || !defaults) {
        FcPatternDestroy(pattern);
        FcPatternDestroy(defaults);
        return face;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcDefaultSubstitute(defaults);
    FcChar8* lang = nullptr;
    if (FcPatternGetString(defaults, FC_LANG, 0, &lang) == FcResultMatch)
        FcPatternAddString(pattern, FC_LANG, lang);
    FcPatternDestroy(defaults);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            face = reinterpret_cast<const char*>(name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}
#endif
} // namespace

struct FontWarmUp::Impl {
    std::thread loader;
    std::string desktopSans; // written by the loader, read after it is joined
};

FontWarmUp::FontWarmUp() : d(new Impl)
{
#ifdef TARVOLIN_WARM_UP_FONTS
    // The same default configuration Qt asks for later: fontconfig keeps the first one loaded.
    try {
        d->loader = std::thread([impl = d] {
            FcInit();
            impl->desktopSans = firstFaceFor(kDesktopSans);
        });
    } catch (...) {
        // No thread: Qt loads it where it first needs it, as it always does.
    }
#endif
}

FontWarmUp::~FontWarmUp()
{
    wait();
    delete d;
}

void FontWarmUp::wait()
{
    if (d->loader.joinable())
        d->loader.join();
}

void FontWarmUp::nameTheDesktopFace()
{
    wait();
    QFont font = QGuiApplication::font();
    if (d->desktopSans.empty() || font.families() != QStringList{QLatin1String(kDesktopSans)})
        return;
    const QString face = QString::fromStdString(d->desktopSans);
    // Only a face Qt lists is one it would have chosen.
    if (!QFontDatabase::families().contains(face))
        return;
    font.setFamily(face);
    QGuiApplication::setFont(font);
}

} // namespace platform
