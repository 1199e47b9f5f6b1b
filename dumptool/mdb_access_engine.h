#pragma once

#include "dumptool/legacy_access_database.h"

namespace dumptool {

// Reads Access (Jet 3 and Jet 4) files with mdbtools' libmdb.
class MdbAccessEngine : public LegacyAccessEngine {
public:
    std::unique_ptr<LegacyAccessDatabase> open(const QString &path) override;
};

// How libmdb's column types become the dump's field kinds. One table, so the
// mapping is stated in one place:
//   Yes/No                 -> Boolean (5)
//   Byte, Integer          -> Smallint (2)
//   Long Integer           -> Integer (3); AutoNumber -> AutoInc (14)
//   Single, Double         -> Float (6)
//   Currency               -> Currency (7)
//   Decimal (numeric)      -> Bcd (8)
//   Date/Time              -> DateTime (11)
//   Binary                 -> VarBytes (13)
//   OLE Object             -> Blob (15)
//   Text                   -> String (1)
//   Memo                   -> Memo (16)
//   Replication ID         -> Guid (35), written as text
//   anything else          -> Unknown (0), written as text
int fieldKindOfMdbType(int mdbType, bool autoIncrement);

} // namespace dumptool
