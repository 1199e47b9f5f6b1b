#pragma once

#include "shared/data/json_support.h"

#include <memory>

// A JSON value kept as a member of a record whose header names the type
// only: a member of type Json would need the whole library in every file
// that includes the record. Never empty (a null value at the least); copies
// are deep, so the record keeps value semantics.
class JsonHolder {
public:
    JsonHolder();
    JsonHolder(const Json &value);
    JsonHolder(Json &&value);
    JsonHolder(const JsonHolder &other);
    JsonHolder(JsonHolder &&other);
    JsonHolder &operator=(const JsonHolder &other);
    JsonHolder &operator=(JsonHolder &&other);
    ~JsonHolder();

    // An empty JSON object.
    static JsonHolder object();

    const Json &operator*() const;
    Json &operator*();
    const Json *operator->() const;
    Json *operator->();
    operator const Json &() const;

private:
    std::unique_ptr<Json> _value;
};
