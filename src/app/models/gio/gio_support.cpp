#include "app/models/gio/gio_support.h"

namespace corvane::gio {

QString takeString(char* text) {
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

}  // namespace corvane::gio
