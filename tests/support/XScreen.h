#pragma once
// An X server of a test's own (Xvfb), for whole-process tests that need a
// screen of a given size or the keyboard to themselves.
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "support/Process.h"
#include "support/XWindowOfProcess.h"

class XScreen {
public:
    static constexpr const char* kServer = "/usr/bin/Xvfb";

    // size: "WIDTHxHEIGHTxDEPTH"; display() is null when no server could be started.
    // The server picks a free display number itself and writes it on its output
    // (-displayfd): tests starting servers at the same time never share one.
    explicit XScreen(const char* size)
    {
        m_server = std::make_unique<ChildProcess>(
            kServer, std::vector<std::string>{kServer, "-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_name.empty() && !m_server->Ended() && std::chrono::steady_clock::now() < end) {
            m_name = DisplayNumberIn(m_server->Output());
            if (m_name.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!m_name.empty()) m_display = XOpenDisplay(m_name.c_str());
        if (m_display) XSetErrorHandler(IgnoreXErrors);
    }
    ~XScreen()
    {
        if (m_display) XCloseDisplay(m_display);
        if (m_server) {
            m_server->Signal(SIGTERM);
            m_server->Wait(10);
        }
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    Display* display() const { return m_display; }
    const std::string& name() const { return m_name; }

private:
    // ":N" from the line holding only the number N, once the server has written it.
    static std::string DisplayNumberIn(const std::string& output)
    {
        size_t start = 0;
        for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = output.substr(start, end - start);
            if (!line.empty() && line.size() < 6 && line.find_first_not_of("0123456789") == std::string::npos)
                return ":" + line;
        }
        return "";
    }

    std::unique_ptr<ChildProcess> m_server;
    Display* m_display = nullptr;
    std::string m_name;
};
