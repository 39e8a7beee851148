#pragma once

namespace platform {

// "Let pending events run": the one place a long loop yields to the event loop.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void doEvents() = 0;
};

EventPump& eventPump();
void setEventPump(EventPump* pump);

inline void DoEvents() { eventPump().doEvents(); }

} // namespace platform
