// The loaded windows, in load order: loading and unloading run the windows'
// handlers, and the program ends when none is loaded.
#pragma once

#include <cstdint>
#include <functional>

namespace forms {

class Form;

// Why a window is being unloaded.
enum UnloadMode : std::int16_t { unloadByCloseBox = 0, unloadByCode = 1 };

class Forms {
public:
    static void Load(Form& form);
    static void Unload(Form& form, std::int16_t mode = unloadByCode);
    static int count();
    static Form& at(int index);
    static bool isLoaded(const Form& form);
    // What happens when the last window goes; quits the application unless replaced.
    static void setOnLastUnloaded(std::function<void()> action);

private:
    friend class Form;
    static void forget(Form& form);
};

} // namespace forms
