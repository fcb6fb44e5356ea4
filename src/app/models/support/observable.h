#pragma once

#include <utility>

namespace corvane {

// The setter rule of every observable model: assign and emit the property's
// change signal only when the value actually changes. Returns whether it did.
template <typename Object, typename Member, typename Value>
bool assignIfChanged(Object* object, Member& member, Value&& value, void (Object::*changed)())
{
    if (member == value)
        return false;
    member = std::forward<Value>(value);
    (object->*changed)();
    return true;
}

}  // namespace corvane
