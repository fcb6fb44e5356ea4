#pragma once

#include <initializer_list>
#include <string>

#include <QSettings>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/shell/main_window.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/test_language.h"

namespace corvane::test {

// A whole window in English over a temporary tree, with its settings file
// there and its data folder (the trash, bookmarks) "data/" inside it, for
// fixtures that drive the window as a user does.
struct WindowParts {
    explicit WindowParts(std::initializer_list<std::string> entries) : tree(entries) {}

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.folder("data").native()};
    QSettings store{QString::fromStdString((tree / "s.ini").native()), QSettings::IniFormat};
    AppSettings settings{store};
    TestLanguage language{settings};
    WorkspaceModel workspace{false};
    FavoritesStore favorites{store};
    MainWindow window{&workspace, &settings, &favorites};
};

}  // namespace corvane::test
