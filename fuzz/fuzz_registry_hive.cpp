// Random sequences of creating and opening keys, setting and querying values,
// closing handles and reopening the hive, against a model of keys that hold
// typed values under names compared without regard to case.
#include "platform/code_page.h"
#include "platform/registry_hive.h"
#include "support/expect.h"
#include "support/input_reader.h"
#include "support/scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace {

using fuzz::expect;
using platform::HiveDisposition;
using platform::HiveKey;
using platform::HiveStatus;
using platform::RegistryHive;

// Within windows-1251 a name's simple case folding is its full one.
QString folded(const QByteArray& bytes) {
    // Folded text serves as the map key in HiveModel, so "A" and "a" name one key or value there.
    return platform::CodePage::active().decode(bytes).toCaseFolded();
}

struct StoredValue {
    std::uint32_t type;
    QByteArray data;
};

// A key is known by its whole folded path from the root, such as "a\b", and a handle is just a
// number mapped to such a path. Several handles may therefore name one key, and closing one leaves
// the others and the values alone.
class HiveModel {
public:
    // The key a path below an open key names; nullopt when a level of it is empty.
    static std::optional<QString> pathBelow(const QString& parent, const QByteArray& path) {
        // An empty path names the parent itself, so opening it gives one more handle to the same
        // key.
        if (path.isEmpty())
            return parent;
        const QString levels = folded(path);
        // A leading, trailing or doubled separator leaves an empty string in the split: "a\" gives
        // "a" and "".
        if (levels.split(u'\\').contains(QString()))
            return std::nullopt;
        return parent.isEmpty() ? levels : parent + u'\\' + levels;
    }

    std::optional<QString> keyOf(HiveKey handle) const {
        // The root is answered here and never stored in handles_, so openCount() leaves it out.
        if (handle == RegistryHive::currentUser)
            return QString();
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return std::nullopt;
        return found->second;
    }
    bool exists(const QString& key) const { return values_.contains(key); }
    bool isOpen(HiveKey handle) const { return handles_.contains(handle); }
    std::size_t openCount() const { return handles_.size(); }
    // At least one handle must be open, or the remainder divides by zero; pickHandle checks that
    // first.
    HiveKey openHandle(std::size_t index) const {
        auto it = handles_.begin();
        std::advance(it, index % handles_.size());
        return it->first;
    }

    // Creates each level on the way: "a\b" adds "a" and then "a\b". Indexing the map leaves a
    // level that already exists with its values.
    void create(const QString& key) {
        QString prefix;
        for (const QString& level : key.split(u'\\')) {
            prefix = prefix.isEmpty() ? level : prefix + u'\\' + level;
            values_[prefix];
        }
    }
    void open(HiveKey handle, const QString& key) { handles_[handle] = key; }
    void close(HiveKey handle) { handles_.erase(handle); }
    // Only the handles go; the values stay, since a reopened hive must still hold what was set
    // before.
    void closeAll() { handles_.clear(); }

    void set(const QString& key, const QByteArray& name, const StoredValue& value) {
        values_[key][folded(name)] = value;
    }
    const StoredValue* value(const QString& key, const QByteArray& name) const {
        // Throws for a key that does not exist. Callers pass a path from keyOf(), which is the
        // root or was created before its handle was recorded.
        const std::map<QString, StoredValue>& named = values_.at(key);
        const auto found = named.find(folded(name));
        return found == named.end() ? nullptr : &found->second;
    }

private:
    // Every key that exists, the root as "", with its values by folded name.
    std::map<QString, std::map<QString, StoredValue>> values_{{QString(), {}}};
    std::map<HiveKey, QString> handles_;
};

// Letters whose case differs, in both alphabets of windows-1251, the level
// separator, NUL and an unassigned code.
constexpr std::array<char, 16> nameBytes = {
    'a',        'A',        'z',        'Z',        '\\',       ' ',        '.',        '\0',
    char(0xE0), char(0xC0), char(0xB8), char(0xA8), char(0xFF), char(0xDF), char(0xB5), char(0x98)};

// The last entry is only the bound for the choice in Session::run().
enum class Operation { create, open, close, set, query, reopen, count };

class Session {
public:
    explicit Session(fuzz::InputReader& input) : input_(input) {}

    void run() {
        while (!input_.atEnd()) {
            perform(Operation(input_.choice(std::size_t(Operation::count))));
            // Checked after refused operations too, so a failed open that leaks a handle shows up
            // at once.
            expect(RegistryHive::openKeyCount() == model_.openCount(),
                   "every key opened and not closed is counted, and no other");
        }
    }

private:
    void perform(Operation operation) {
        switch (operation) {
        case Operation::create:
        case Operation::open:
            openKey(operation == Operation::create);
            return;
        case Operation::close:
            closeKey();
            return;
        case Operation::set:
            setValue();
            return;
        case Operation::query:
            queryValue();
            return;
        case Operation::reopen:
            // The model forgets its handles along with the hive, but issued_ is kept, so handles
            // from before the reopening are still tried later.
            RegistryHive::resetForTests();
            model_.closeAll();
            return;
        case Operation::count:
            return;
        }
    }

    void openKey(bool creating) {
        const HiveKey parent = pickHandle();
        const QByteArray path = pickName();
        // Starts as a value other than 0, so the checks for 0 below prove that a refused call
        // cleared it.
        HiveKey key = 0xDEADBEEF;
        HiveDisposition disposition{};
        const HiveStatus status = creating
                                      ? RegistryHive::createKey(parent, path, &key, &disposition)
                                      : RegistryHive::openKey(parent, path, &key);
        const std::optional<QString> parentKey = model_.keyOf(parent);
        // The order of these checks is part of what is tested: a bad parent is reported before a
        // malformed path, and that before a missing key.
        if (!parentKey) {
            expect(status == HiveStatus::invalidHandle && key == 0, "a bad parent is refused");
            return;
        }
        const std::optional<QString> target = HiveModel::pathBelow(*parentKey, path);
        if (!target) {
            expect(status == HiveStatus::invalidParameter && key == 0,
                   "a path with an empty level is refused");
            return;
        }
        // Taken before the model creates the key below; afterwards the answer would always be yes
        // and the disposition could not be checked.
        const bool existed = model_.exists(*target);
        if (!creating && !existed) {
            expect(status == HiveStatus::fileNotFound && key == 0, "a missing key does not open");
            return;
        }
        expect(status == HiveStatus::success, "an existing or creatable key opens");
        // Must run before model_.open() records the handle, or isOpen() would find the new handle
        // itself.
        expect(key != 0 && key != RegistryHive::currentUser && !model_.isOpen(key),
               "every open key gets a handle of its own");
        if (creating) {
            expect(disposition == (existed ? HiveDisposition::openedExistingKey
                                           : HiveDisposition::createdNewKey),
                   "the disposition tells whether the key existed");
        }
        // For a plain open the key already exists, so this changes nothing.
        model_.create(*target);
        model_.open(key, *target);
        issued_.push_back(key);
    }

    void closeKey() {
        const HiveKey handle = pickHandle();
        // Closing the root succeeds but changes nothing, hence no close in the model for it.
        const bool valid = handle == RegistryHive::currentUser || model_.isOpen(handle);
        expect(RegistryHive::closeKey(handle) ==
                   (valid ? HiveStatus::success : HiveStatus::invalidHandle),
               "only open handles and the root close");
        if (handle != RegistryHive::currentUser)
            model_.close(handle);
    }

    void setValue() {
        const HiveKey handle = pickHandle();
        const QByteArray name = pickName();
        // Braces fix the order of evaluation, so the type is read from the input before the data.
        const StoredValue value{pickType(), input_.countedBytes()};
        // A null pointer is passed only together with a size of 0, and the flag is read from the
        // input only when the data is empty.
        const char* data = value.data.isEmpty() && input_.flag() ? nullptr : value.data.constData();
        const HiveStatus status = RegistryHive::setValue(handle, name, value.type, data,
                                                         std::uint32_t(value.data.size()));
        const std::optional<QString> key = model_.keyOf(handle);
        if (!key) {
            expect(status == HiveStatus::invalidHandle, "a value is not set under a bad handle");
            return;
        }
        expect(status == HiveStatus::success, "a value is set under an open key");
        model_.set(*key, name, value);
    }

    void queryValue() {
        const HiveKey handle = pickHandle();
        const QByteArray name = pickName();
        const bool sizeOnly = input_.flag();
        std::uint32_t room = input_.byte();
        // One byte more than the hive is told of. It marks the end, and it keeps the buffer from
        // being empty when the room is 0.
        std::vector<char> buffer(room + 1, '\x5A');
        std::uint32_t type = 0xFFFFFFFF;
        // Goes in as the room and comes out as the size of the stored value, whether or not the
        // value fitted: ten bytes asked for with room for four must give 10 and moreData.
        std::uint32_t size = room;
        const HiveStatus status = RegistryHive::queryValue(
            handle, name, &type, sizeOnly ? nullptr : buffer.data(), &size);
        const std::optional<QString> key = model_.keyOf(handle);
        if (!key) {
            expect(status == HiveStatus::invalidHandle, "a bad handle is refused");
            return;
        }
        const StoredValue* stored = model_.value(*key, name);
        if (!stored) {
            expect(status == HiveStatus::fileNotFound, "a missing value is not found");
            return;
        }
        const auto storedSize = std::uint32_t(stored->data.size());
        expect(type == stored->type, "a value keeps its type");
        expect(size == storedSize, "the size reported is the value's");
        if (sizeOnly) {
            expect(status == HiveStatus::success, "type and size alone are always reported");
            return;
        }
        if (room < storedSize) {
            expect(status == HiveStatus::moreData, "a buffer too small asks for more");
            return;
        }
        expect(status == HiveStatus::success, "a value that fits is read");
        expect(std::memcmp(buffer.data(), stored->data.constData(), storedSize) == 0,
               "a value keeps its bytes");
        // The value fits by now, so this index is at most the room, and the extra byte keeps it
        // inside the buffer even when the value fills the room exactly.
        expect(buffer[storedSize] == '\x5A', "nothing is written past the value");
    }

    HiveKey pickHandle() {
        const std::uint8_t choice = input_.byte();
        // Choices below 160 of 256 go to an open handle so that most operations get somewhere.
        // With none open they fall through to the switch like the rest.
        if (choice < 160 && model_.openCount() > 0)
            return model_.openHandle(choice);
        switch (choice % 4) {
        case 0:
            return RegistryHive::currentUser;
        case 1:
            // Such a handle may be open, closed or from before a reopening, so callers ask the
            // model instead of taking it for a bad one.
            return issued_.empty() ? 0 : issued_[input_.byte() % issued_.size()];
        case 2:
            return 0;
        default:
            // Any number at all, which may by chance be an open handle or the root.
            return input_.number();
        }
    }

    QByteArray pickName() {
        // Names have 0 to 11 bytes. Short names from a small alphabet repeat often, so that keys
        // and values are found again.
        const std::size_t length = input_.byte() % 12;
        QByteArray name;
        for (std::size_t index = 0; index < length && !input_.atEnd(); ++index) {
            const std::uint8_t choice = input_.byte();
            // 240 of the 256 choices fall on the 16 table entries, 15 for each; the other 16 take
            // any byte from the input.
            name.append(choice < 0xF0 ? nameBytes[choice % nameBytes.size()] : char(input_.byte()));
        }
        return name;
    }

    std::uint32_t pickType() {
        constexpr std::array<std::uint32_t, 5> types = {1, 2, 3, 4, 7};
        const std::uint8_t choice = input_.byte();
        // Here 240 choices share five types, 48 for each, and the rest give any number, since a
        // type must come back unchanged whatever it is.
        return choice < 0xF0 ? types[choice % types.size()] : input_.number();
    }

    // Only borrowed: the reader must outlive the session, and every choice made here moves it
    // forward.
    fuzz::InputReader& input_;
    HiveModel model_;
    // Every handle handed out in this input, open or not.
    std::vector<HiveKey> issued_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Without the variable, the code page does not depend on the environment the fuzzer is started
    // from.
    qunsetenv("TAINOSLOV_CODEPAGE");
    // Must be set before the first input: each input deletes a folder below this path, which would
    // otherwise be the one the user's environment names.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fuzz::scratchFolder()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The hive is reset and its folder removed before each input, so the session starts level with
    // a new model that holds only an empty root, and a failure depends on its own input alone.
    RegistryHive::resetForTests();
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tainoslov"))
        .removeRecursively();
    fuzz::InputReader input(data, size);
    Session(input).run();
    return 0;
}
