#pragma once

class QWidget;

namespace perchlight {

class AppModel;

// A feature whose settings live as a section of another feature's page
// (Smart Focus on the Apps page): its service adapter implements this beside
// its service interface, and the page asks for the section each time it is
// built.
class SettingsSectionProvider {
public:
    virtual ~SettingsSectionProvider() = default;
    // A new section, owned by the caller.
    virtual QWidget* makeSettingsSection(AppModel& model) = 0;
};

}  // namespace perchlight
