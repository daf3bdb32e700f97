#pragma once

#include <QString>

#include <stdexcept>

namespace korvane {

// A refusal with a message meant for the user (a clashing URL, a taken tag name). Callers tell it
// apart from database errors, which arrive as SQLite::Exception.
class ValueError : public std::runtime_error {
public:
    explicit ValueError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }

    const QString& message() const { return message_; }

private:
    QString message_;
};

// Raised by operations a platform does not provide; callers catch it and fall back.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const QString& what)
        : std::logic_error(what.toStdString())
    {
    }
};

} // namespace korvane
