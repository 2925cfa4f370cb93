#pragma once

// The lines the code logs while a capture lives, from any thread: for tests
// that a failure is logged with its cause. Debug lines reach it only where
// the category's debug output is on. One capture at a time.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QtGlobal>
#include <QString>

namespace perchlight::testing {

struct LoggedLine {
    QtMsgType type = QtDebugMsg;
    std::string category;
    std::string text;
};

class LogCapture {
public:
    LogCapture() {
        std::lock_guard guard(mutex());
        kept().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            std::lock_guard guard(mutex());
            kept().push_back({type, context.category ? context.category : "", text.toStdString()});
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedLine> lines() const {
        std::lock_guard guard(mutex());
        return kept();
    }
    // Whether one line's text holds every part.
    template <typename... Parts>
    bool has(const Parts&... parts) const {
        std::lock_guard guard(mutex());
        for (const LoggedLine& line : kept())
            if ((... && (line.text.find(std::string_view(parts)) != std::string::npos))) return true;
        return false;
    }
    // The lines of one category at one level.
    std::vector<std::string> texts(std::string_view category, QtMsgType type) const {
        std::vector<std::string> out;
        std::lock_guard guard(mutex());
        for (const LoggedLine& line : kept())
            if (line.category == category && line.type == type) out.push_back(line.text);
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<LoggedLine>& kept() {
        static std::vector<LoggedLine> instance;
        return instance;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace perchlight::testing
