#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "app/models/settings/localization.h"

namespace corvane {

class TabModel;

// The window's title for the active tab (see WindowTitle): at once where it
// reads nothing from disk, else once the item's details are read off the UI
// thread (they may take as long as a stalled mount's server). Only the
// newest update sets the title. UI thread only.
class WindowTitleModel : public QObject {
    Q_OBJECT
public:
    explicit WindowTitleModel(QObject* parent = nullptr);

    // `tab` may be null (no title).
    void update(const TabModel* tab, const Localization& loc);
    const QString& title() const { return m_title; }

signals:
    // Emitted for every update that ends, changed or not: the window sets it.
    void titleChanged(const QString& title);

private:
    void setTitle(const QString& title);

    QString m_title;
    std::uint64_t m_generation = 0;
};

}  // namespace corvane
