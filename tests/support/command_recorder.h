#pragma once

#include <initializer_list>
#include <ostream>
#include <vector>

#include <QAction>

#include "app/views/commands/command_actions.h"
#include "app/views/commands/command_table.h"

namespace corvane::test {

// One command that ran, and the set of actions it belongs to.
struct RanCommand {
    const CommandActions* set;
    CommandId id;
    bool operator==(const RanCommand&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RanCommand& ran)
{
    return out << "command " << static_cast<int>(ran.id);
}

// Appends to `ran` every command of `sets` each time its action triggers.
inline void recordCommands(std::initializer_list<CommandActions*> sets, std::vector<RanCommand>& ran)
{
    for (CommandActions* set : sets)
        for (const Command& command : CommandTable::all())
            if (QAction* action = set->action(command.id))
                QObject::connect(action, &QAction::triggered, [&ran, set, id = command.id] { ran.push_back({set, id}); });
}

}  // namespace corvane::test
