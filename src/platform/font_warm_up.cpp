#include "platform/font_warm_up.h"

#include <QtGlobal>

#include <thread>

#if defined(Q_OS_LINUX) && defined(TARVOLIN_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#define TARVOLIN_WARM_UP_FONTS 1
#endif

namespace platform {

struct FontWarmUp::Impl {
    std::thread loader;
};

FontWarmUp::FontWarmUp() : d(new Impl)
{
#ifdef TARVOLIN_WARM_UP_FONTS
    // The same default configuration Qt asks for later: fontconfig keeps the first one loaded.
    try {
        d->loader = std::thread([] { FcInit(); });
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

} // namespace platform
