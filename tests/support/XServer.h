// Test helper: a private Xvfb on a display number of its own, and the X tools run against it.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace testing_support {

// Called in a child right after fork(): it is killed when the test process ends, so a failed
// test leaves no X server or game behind.
void DieWithParent();

// One Xvfb on the first free display number (it picks it itself, so parallel tests never share
// one), ended with the helper.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { stop(); }

    // Starts the server and waits until clients can connect to it; false when it did not come up
    // (log() then says why). screen: "WxHxD".
    bool start(const std::string& screen = "1920x1080x24");
    // Ends the server and waits for it to be gone.
    void stop();
    // ":N", once started.
    const std::string& display() const { return display_; }
    // What the server wrote to its standard output and error.
    std::string log() const;

    // Runs a shell command on this display, without the sanitizer's preload and options (the X
    // tools are not built with it): its standard output and error, trailing blanks cut.
    // status: its exit status, -1 when it did not exit normally.
    std::string run(const std::string& command, int* status = nullptr) const;

    // The first window "xdotool search <criteria>" names, asked again until one exists; empty
    // when none did within the seconds, or as soon as stillComing() turns false (the program
    // that was to show it has ended).
    std::string findWindow(const std::string& criteria, int seconds,
                           const std::function<bool()>& stillComing = nullptr) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string logFile_;
};

} // namespace testing_support
