#pragma once
#include <QString>

namespace platform {

// The desktop's media command interpreter ("play <path>").
class MediaService {
public:
    virtual ~MediaService() = default;
    // Returns at once; the result says whether the command was understood and started.
    virtual bool mciExecute(const QString& command) = 0;
};

MediaService& media();
void setMedia(MediaService* service);

} // namespace platform
