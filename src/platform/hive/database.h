// The hive's database once opened: the walks along key paths and the reads and
// writes of values, through statements prepared once.
#pragma once

#include "platform/hive/names.h"
#include "platform/hive/sqlite_handles.h"
#include "platform/registry_hive.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::hive {

using KeyId = std::int64_t;

// The root row of the key table.
constexpr KeyId rootKeyId = 1;

struct StoredValue {
    std::uint32_t type = 0;
    QByteArray data;
};

class HiveDatabase {
public:
    explicit HiveDatabase(Connection connection);

    // A statement that does not prepare means a file whose tables are not ours.
    Result<> statementsCheck() const;

    HiveStatus findKey(KeyId from, const std::vector<HiveName>& levels,
                       std::optional<KeyId>* found);
    HiveStatus createKey(KeyId from, const std::vector<HiveName>& levels, KeyId* key,
                         HiveDisposition* disposition);
    HiveStatus readValue(KeyId key, const HiveName& name, StoredValue* value);
    HiveStatus writeValue(KeyId key, const HiveName& name, std::uint32_t type, const char* data,
                          std::uint32_t size);

private:
    class WriteTransaction;

    HiveStatus findChild(KeyId parent, const HiveName& level, std::optional<KeyId>* child);
    HiveStatus insertChild(KeyId parent, const HiveName& level, KeyId* child);

    Connection connection_;
    Statement selectChild_;
    Statement insertChild_;
    Statement selectValue_;
    Statement upsertValue_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
};

} // namespace platform::hive
