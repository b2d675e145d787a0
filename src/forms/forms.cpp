// The loaded windows in load order: loading and unloading with their handlers,
// and the program's end when the last one goes.
#include "forms/forms.h"

#include "forms/form.h"

#include <QCoreApplication>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace forms {

namespace {

std::vector<Form*>& loadedForms() {
    static std::vector<Form*> forms;
    return forms;
}

std::set<const Form*>& formsBeingUnloaded() {
    static std::set<const Form*> forms;
    return forms;
}

std::function<void()>& lastUnloadedAction() {
    static std::function<void()> action = [] { QCoreApplication::quit(); };
    return action;
}

} // namespace

void Forms::Load(Form& form) {
    if (form.isLoaded())
        return;
    loadedForms().push_back(&form);
    form.Form_Load();
}

void Forms::Unload(Form& form, std::int16_t mode) {
    if (!form.isLoaded() || formsBeingUnloaded().count(&form) > 0)
        return;
    formsBeingUnloaded().insert(&form);
    // Closed before the frame's first news was handled (a logout at start-up): the
    // size and place read at unload must be those asked for, not the frame's.
    form.settleFrame();
    std::int16_t cancel = 0;
    form.Form_QueryUnload(cancel, mode);
    if (cancel == 0)
        form.Form_Unload(cancel);
    formsBeingUnloaded().erase(&form);
    if (cancel != 0)
        return;
    forget(form);
    form.hide();
    if (loadedForms().empty() && lastUnloadedAction())
        lastUnloadedAction()();
}

int Forms::count() {
    return int(loadedForms().size());
}

Form& Forms::at(int index) {
    return *loadedForms().at(std::size_t(index));
}

bool Forms::isLoaded(const Form& form) {
    const auto& forms = loadedForms();
    return std::find(forms.begin(), forms.end(), &form) != forms.end();
}

void Forms::setOnLastUnloaded(std::function<void()> action) {
    lastUnloadedAction() = std::move(action);
}

void Forms::forget(Form& form) {
    auto& forms = loadedForms();
    forms.erase(std::remove(forms.begin(), forms.end(), &form), forms.end());
}

} // namespace forms
