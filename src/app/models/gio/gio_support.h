#pragma once

// The one place GLib types meet Qt ones. Files in this folder include this
// header before any Qt header: GLib's D-Bus headers use "signals" as a field
// name, which Qt defines as a keyword macro.
#ifdef signals
#undef signals
#define CORVANE_RESTORE_QT_SIGNALS
#endif
#include <gio/gio.h>
#ifdef CORVANE_RESTORE_QT_SIGNALS
#define signals Q_SIGNALS
#undef CORVANE_RESTORE_QT_SIGNALS
#endif

#include <QString>
#include <memory>
#include <system_error>
#include <utility>

#include "app/models/settings/localization.h"

namespace corvane::gio {

// Owns one reference to a GObject and drops it when it goes.
template <typename T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds (a "transfer full" result).
    static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own (a "transfer none" result).
    static Ref share(T* object) {
        return adopt(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }
    Ref(const Ref& other) : object_(other.object_ ? static_cast<T*>(g_object_ref(other.object_)) : nullptr) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Frees a GError when it goes; pass out() where GLib wants a GError**.
class Error {
public:
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { g_clear_error(&error_); }
    GError** out() { return &error_; }
    GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    bool matches(GQuark domain, int code) const { return error_ && g_error_matches(error_, domain, code); }
    // GLib's own message, already translated by GLib and in UTF-8.
    QString message() const { return error_ ? QString::fromUtf8(error_->message) : QString(); }

private:
    GError* error_ = nullptr;
};

// The operating system's twin of a GIO error (G_IO_ERROR_NOT_FOUND is
// ENOENT), so that it reads as the same failure does elsewhere; empty where
// GIO's code has none.
std::error_code systemCodeOf(const Error& error);

// Why a GIO call failed, for a message in `loc`'s language: through
// localizedReason where the error has a system twin, otherwise as GLib words
// it (GLib translates its own messages).
QString reason(const Error& error, const Localization& loc);

// Takes a string GLib allocated ("transfer full") and frees it.
QString takeString(char* text);

}  // namespace corvane::gio
