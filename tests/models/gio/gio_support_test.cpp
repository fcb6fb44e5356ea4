#include "app/models/gio/gio_support.h"

#include <gtest/gtest.h>

#include "app/models/settings/error_messages.h"

namespace corvane {

// A GIO failure reads as the same failure does from the file system, in the
// user's language; one without a system twin keeps GLib's own words.
TEST(GioSupportTest, ErrorsReadAsTheirSystemTwins)
{
    struct Case {
        int code;
        std::optional<std::errc> twin;
    };
    const Case cases[] = {
        {G_IO_ERROR_NOT_FOUND, std::errc::no_such_file_or_directory},
        {G_IO_ERROR_PERMISSION_DENIED, std::errc::permission_denied},
        {G_IO_ERROR_EXISTS, std::errc::file_exists},
        {G_IO_ERROR_NO_SPACE, std::errc::no_space_on_device},
        {G_IO_ERROR_READ_ONLY, std::errc::read_only_file_system},
        {G_IO_ERROR_BUSY, std::errc::device_or_resource_busy},
        {G_IO_ERROR_NOT_MOUNTED, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        gio::Error error;
        g_set_error_literal(error.out(), G_IO_ERROR, c.code, "GLib's words");
        for (const Localization& loc : {Localization::english(), Localization::japanese()}) {
            const QString expected =
                c.twin ? localizedReason(std::make_error_code(*c.twin), loc) : QStringLiteral("GLib's words");
            EXPECT_EQ(gio::reason(error, loc), expected);
        }
    }
    gio::Error other;
    g_set_error_literal(other.out(), G_FILE_ERROR, G_FILE_ERROR_NOENT, "another domain");
    EXPECT_EQ(gio::reason(other, Localization::english()), QStringLiteral("another domain"));
}

}  // namespace corvane
