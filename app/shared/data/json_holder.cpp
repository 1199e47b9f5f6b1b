/*
 * Each constructor allocates a Json of its own, and assignment writes into that Json instead of
 * swapping the pointer, so a reference to the root value stays valid until its holder is
 * destroyed.
 */
#include "shared/data/json_holder.h"
#include "shared/data/json.h"

JsonHolder::JsonHolder() : _value(std::make_unique<Json>()) {}
JsonHolder::JsonHolder(const Json &value) : _value(std::make_unique<Json>(value)) {}
JsonHolder::JsonHolder(Json &&value) : _value(std::make_unique<Json>(std::move(value))) {}
JsonHolder::JsonHolder(const JsonHolder &other) : _value(std::make_unique<Json>(*other._value)) {}
// The moved-from holder keeps a null value, so it is never empty.
JsonHolder::JsonHolder(JsonHolder &&other) : _value(std::make_unique<Json>(std::move(*other._value))) {}

JsonHolder &JsonHolder::operator=(const JsonHolder &other)
{
    if (this != &other)
        *_value = *other._value;
    return *this;
}

JsonHolder &JsonHolder::operator=(JsonHolder &&other)
{
    if (this != &other)
        *_value = std::move(*other._value);
    return *this;
}

// Defaulted here, where Json is a complete type: unique_ptr cannot delete a type that is only
// declared.
JsonHolder::~JsonHolder() = default;

JsonHolder JsonHolder::object()
{
    return JsonHolder(Json::object());
}

// A const holder gives out a const Json; the unique_ptr alone would still allow changes through
// it.
const Json &JsonHolder::operator*() const
{
    return *_value;
}

Json &JsonHolder::operator*()
{
    return *_value;
}

const Json *JsonHolder::operator->() const
{
    return _value.get();
}

Json *JsonHolder::operator->()
{
    return _value.get();
}

JsonHolder::operator const Json &() const
{
    return *_value;
}
