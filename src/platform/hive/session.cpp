/*
 * Answers calls that create, open, read, write and close keys through one process-wide session,
 * made on first use. Calls on keys and values check their arguments, turn the caller's handle into
 * a key id, fetch the database, opening it if need be, and only then read or write. Handles live
 * in memory alone, while keys and values live in the database. A failed opening is remembered and
 * answered with a status until retryOpening clears it.
 */
#include "platform/hive/database.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/names.h"
#include "platform/private_files.h"
#include "platform/registry_hive.h"

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

using hive::HiveDatabase;
using hive::HiveName;
using hive::KeyId;
using hive::rootKeyId;

// The highest handle given out; issueHandle goes back to 1 after it, so 0 is never issued and can
// mean "no key".
constexpr HiveKey lastIssuableHandle = 0x7FFFFFFFu;

class HiveSession {
public:
    HiveStatus createKey(HiveKey parent, const QByteArray& path, HiveKey* key,
                         HiveDisposition* disposition) {
        KeyRequest request;
        if (HiveStatus status = prepare(parent, path, key, &request); status != HiveStatus::success)
            return status;
        KeyId id = 0;
        HiveDisposition reached = HiveDisposition::openedExistingKey;
        // Comes after prepare, so a bad handle or path is reported first, and before any write. It
        // refuses the call even when the key exists already.
        if (settingsFoldersKeptUnchanged())
            return HiveStatus::accessDenied;
        if (HiveStatus status =
                request.hive->createKey(request.from, request.levels, &id, &reached);
            status != HiveStatus::success) {
            return status;
        }
        // Only a key really made shows that a write got past other programs' locks; finding an
        // existing one does not, so the waits stay as they are.
        if (reached == HiveDisposition::createdNewKey)
            hive::noteWriteGotThrough();
        *key = issueHandle(id);
        if (disposition)
            *disposition = reached;
        return HiveStatus::success;
    }

    HiveStatus openKey(HiveKey parent, const QByteArray& path, HiveKey* key) {
        KeyRequest request;
        if (HiveStatus status = prepare(parent, path, key, &request); status != HiveStatus::success)
            return status;
        std::optional<KeyId> found;
        if (HiveStatus status = request.hive->findKey(request.from, request.levels, &found);
            status != HiveStatus::success) {
            return status;
        }
        // The status tells whether the search ran; a key that is absent shows as an empty result,
        // and *key keeps the 0 that prepare gave it.
        if (!found)
            return HiveStatus::fileNotFound;
        *key = issueHandle(*found);
        return HiveStatus::success;
    }

    HiveStatus queryValue(HiveKey key, const QByteArray& name, std::uint32_t* type, char* data,
                          std::uint32_t* size) {
        // A buffer without its capacity cannot be checked for room. The reverse, a size without a
        // buffer, is allowed and asks for the length alone.
        if (data && !size)
            return HiveStatus::invalidParameter;
        KeyId id = 0;
        HiveDatabase* hive = nullptr;
        if (HiveStatus status = valueTarget(key, &id, &hive); status != HiveStatus::success)
            return status;
        hive::StoredValue value;
        if (HiveStatus status = hive->readValue(id, hive::decodedName(name), &value);
            status != HiveStatus::success) {
            return status;
        }
        // Given even when the buffer proves too small, so one call tells both type and length.
        if (type)
            *type = value.type;
        const auto storedSize = static_cast<std::uint32_t>(value.data.size());
        // With 12 bytes stored and *size 8, nothing is copied, *size becomes 12 and the answer is
        // moreData. With null data the same value gives 12 and success.
        const bool fits = !data || *size >= storedSize;
        if (data && fits)
            std::memcpy(data, value.data.constData(), storedSize);
        if (size)
            *size = storedSize;
        return fits ? HiveStatus::success : HiveStatus::moreData;
    }

    HiveStatus setValue(HiveKey key, const QByteArray& name, std::uint32_t type, const char* data,
                        std::uint32_t size) {
        // Null data with size 0 passes and stores an empty value.
        if (!data && size != 0)
            return HiveStatus::invalidParameter;
        KeyId id = 0;
        HiveDatabase* hive = nullptr;
        if (HiveStatus status = valueTarget(key, &id, &hive); status != HiveStatus::success)
            return status;
        if (settingsFoldersKeptUnchanged())
            return HiveStatus::accessDenied;
        const HiveStatus written = hive->writeValue(id, hive::decodedName(name), type, data, size);
        // Lets later operations wait for a lock again after an earlier wait has run out.
        if (written == HiveStatus::success)
            hive::noteWriteGotThrough();
        return written;
    }

    HiveStatus closeKey(HiveKey key) {
        // The predefined root has no entry in handles_, so closing it changes nothing and can be
        // repeated. An issued handle closes once; a second close gives invalidHandle.
        if (key == RegistryHive::currentUser)
            return HiveStatus::success;
        return handles_.erase(key) == 1 ? HiveStatus::success : HiveStatus::invalidHandle;
    }

    std::size_t openKeyCount() const { return handles_.size(); }

    std::optional<QString> unavailableReason() {
        // Called for its effect: it makes the first attempt at opening, so the reason is known
        // even before a key is used.
        database();
        return unavailableReason_;
    }
    // Opens nothing itself; the next call that needs the database tries again. A hive found
    // missing stays missing, as foundMissing_ is not cleared.
    void retryOpening() { unavailableReason_.reset(); }

private:
    // What opening or creating a key below parent needs, checked once for both.
    struct KeyRequest {
        HiveDatabase* hive = nullptr;
        KeyId from = 0;
        std::vector<HiveName> levels;
    };

    // Clears *key before the other checks, so a failed call leaves no old handle with the caller.
    // The handle and the path are judged before the database is fetched, so a malformed call does
    // not cause an opening.
    HiveStatus prepare(HiveKey parent, const QByteArray& path, HiveKey* key, KeyRequest* request) {
        if (!key)
            return HiveStatus::invalidParameter;
        *key = 0;
        const std::optional<KeyId> from = keyOf(parent);
        if (!from)
            return HiveStatus::invalidHandle;
        std::optional<std::vector<HiveName>> levels = hive::pathLevels(path);
        if (!levels)
            return HiveStatus::invalidParameter;
        request->hive = database();
        // A recorded reason means the opening failed; without one the hive was found missing, and
        // so the key is too.
        if (!request->hive)
            return unavailableReason_ ? HiveStatus::storageFailed : HiveStatus::fileNotFound;
        request->from = *from;
        request->levels = std::move(*levels);
        return HiveStatus::success;
    }

    // The open key a value call names, and the database it lives in.
    HiveStatus valueTarget(HiveKey key, KeyId* id, HiveDatabase** hive) {
        // Checked before the database is fetched, so an unknown handle is reported as such even
        // when the hive is unavailable.
        const std::optional<KeyId> found = keyOf(key);
        if (!found)
            return HiveStatus::invalidHandle;
        *hive = database();
        if (!*hive)
            return unavailableReason_ ? HiveStatus::storageFailed : HiveStatus::fileNotFound;
        *id = *found;
        return HiveStatus::success;
    }

    // The root is recognised by its fixed handle; another handle counts only from issueHandle
    // until closeKey.
    std::optional<KeyId> keyOf(HiveKey handle) const {
        if (handle == RegistryHive::currentUser)
            return rootKeyId;
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return std::nullopt;
        return found->second;
    }

    // Counts on from the last handle and skips those still open, so a number just closed is not
    // handed out again at once. After 0x7FFFFFFF the remainder is 0 and the next handle is 1. The
    // loop ends only if some number is free. Opening the same key twice gives two handles, each to
    // be closed.
    HiveKey issueHandle(KeyId id) {
        do
            lastHandle_ = lastHandle_ % lastIssuableHandle + 1;
        while (handles_.contains(lastHandle_));
        handles_.emplace(lastHandle_, id);
        return lastHandle_;
    }

    // Opened on first use. A hive that cannot be opened is reported once and not
    // tried again until the user asks for a write; one the command line finds
    // missing holds nothing.
    HiveDatabase* database() {
        // At most one of the three is set, and any of them rules out another attempt.
        if (!database_ && !unavailableReason_ && !foundMissing_) {
            Result<std::unique_ptr<HiveDatabase>> opened = hive::openHive();
            if (!opened) {
                unavailableReason_ = opened.failure().reason;
                qWarning("Settings hive unavailable (%s); settings are neither read nor kept.",
                         qPrintable(*unavailableReason_));
            } else if (!*opened) {
                // A success that carries a null pointer means there is no hive, which is no
                // failure and gets no warning.
                foundMissing_ = true;
            } else {
                database_ = std::move(*opened);
            }
        }
        return database_.get();
    }

    std::unique_ptr<HiveDatabase> database_;
    // Handles issued and not yet closed; several may lead to the same key.
    std::unordered_map<HiveKey, KeyId> handles_;
    HiveKey lastHandle_ = 0;
    std::optional<QString> unavailableReason_;
    bool foundMissing_ = false;
};

// Kept apart from session() so that resetForTests can empty the slot without making a session
// first.
std::unique_ptr<HiveSession>& sessionSlot() {
    static std::unique_ptr<HiveSession> slot;
    return slot;
}

HiveSession& session() {
    std::unique_ptr<HiveSession>& slot = sessionSlot();
    if (!slot)
        slot = std::make_unique<HiveSession>();
    return *slot;
}

} // namespace

HiveStatus RegistryHive::createKey(HiveKey parent, const QByteArray& path, HiveKey* key,
                                   HiveDisposition* disposition) {
    return session().createKey(parent, path, key, disposition);
}

HiveStatus RegistryHive::openKey(HiveKey parent, const QByteArray& path, HiveKey* key) {
    return session().openKey(parent, path, key);
}

HiveStatus RegistryHive::queryValue(HiveKey key, const QByteArray& name, std::uint32_t* type,
                                    char* data, std::uint32_t* size) {
    return session().queryValue(key, name, type, data, size);
}

HiveStatus RegistryHive::setValue(HiveKey key, const QByteArray& name, std::uint32_t type,
                                  const char* data, std::uint32_t size) {
    return session().setValue(key, name, type, data, size);
}

HiveStatus RegistryHive::closeKey(HiveKey key) {
    return session().closeKey(key);
}

std::size_t RegistryHive::openKeyCount() {
    return session().openKeyCount();
}

std::optional<QString> RegistryHive::unavailableReason() {
    return session().unavailableReason();
}

void RegistryHive::retryOpening() {
    session().retryOpening();
}

void RegistryHive::resetForTests() {
    // Drops the handles, the numbering and the remembered outcome of opening together; the next
    // call starts a new session. The busy waits live outside the session and need their own reset.
    sessionSlot().reset();
    hive::resetBusyWaitsForTests();
}

} // namespace platform
