#pragma once
// The desktop's font configuration takes longer to load than the rest of a window's set-up
// (fontconfig parses its XML and reads its caches: about 7 ms here, far more with many
// fonts). It is loaded on a thread of its own from the first line of main, while the toolkit
// connects to the display, and the window waits for it only where the first text is laid out.
namespace platform {

class FontWarmUp {
public:
    FontWarmUp(); // starts loading
    ~FontWarmUp(); // waits for it
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    // Waits until the configuration is loaded; at once when it is, or where nothing loads.
    void wait();
    // Once the application object exists, after wait(): Qt names the desktop's sans-serif face
    // "Sans Serif", a name no installed face has, and each font asking for it is found by a sort
    // of every installed font. Where the application's font asks for it, it now names the face
    // itself: the one fontconfig puts first for that name, found on the thread beside the rest.
    void nameTheDesktopFace();

private:
    struct Impl;
    Impl* d;
};

} // namespace platform
