#pragma once

class LocalDatabase;

// One step of the main database schema: brings it to targetVersion. Steps are
// stateless constants; apply runs inside the open's version transaction.
class SchemaMigration {
public:
    virtual ~SchemaMigration() = default;
    virtual int targetVersion() const = 0;
    virtual void apply(LocalDatabase &database) const = 0;
};
