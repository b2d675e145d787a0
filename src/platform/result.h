// The one shape of a failure in the program's own code: a function that can
// fail returns a Result, holding either its value or the Failure that kept it
// from one. Result<> has no value and is success when default-built. The
// settings hive's status codes stay as the settings store expects them.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace platform {

struct Failure {
    // In words ready for the user or the log.
    QString reason;
    // The data itself is bad, not only out of reach: its owner sets it aside.
    bool damaged = false;
};

template <typename T = void> class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    T& operator*() { return std::get<T>(state_); }
    const T& operator*() const { return std::get<T>(state_); }
    T* operator->() { return &std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }
    const Failure& failure() const { return std::get<Failure>(state_); }

private:
    std::variant<T, Failure> state_;
};

template <> class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace platform
