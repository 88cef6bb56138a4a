#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::access {

// Every user has one role; a role grants a fixed set of capabilities. Rules check capabilities,
// never role names, except the few till decisions that ask for a manager role.
enum class Role { Admin, Manager, Cashier, Waiter };

enum class Capability {
  ViewSettings,
  EditSettings,
  ManageProducts,
  ManageCategories,
  ManageUsers,
  ViewHistory,
  ViewCashReport,
  PrintCashReport,
  PrintReports,
  ExportReports,
};

inline constexpr std::array ALL_CAPABILITIES = {
    Capability::ViewSettings,     Capability::EditSettings,    Capability::ManageProducts,
    Capability::ManageCategories, Capability::ManageUsers,     Capability::ViewHistory,
    Capability::ViewCashReport,   Capability::PrintCashReport, Capability::PrintReports,
    Capability::ExportReports,
};

struct RoleCapabilities {
  Role role;
  std::vector<Capability> capabilities;
};

// The one table of who may do what.
extern const std::array<RoleCapabilities, 4> ROLE_CAPABILITIES;

// "admin", "manager", "cashier", "waiter" (and the capability names "view_settings", ...).
std::string_view roleName(Role role);
std::string_view capabilityName(Capability capability);
std::optional<Capability> capabilityFromName(std::string_view name);

// The role of a text compared after lower-casing; any other text is no role.
std::optional<Role> normalizeRole(std::string_view role);

bool hasCapability(std::optional<Role> role, Capability capability);
bool hasCapability(std::string_view role, Capability capability);
// The same by capability name ("edit_settings"); an unknown name grants nothing.
bool hasCapabilityNamed(std::string_view role, std::string_view capability);
bool isManagerRole(std::string_view role);
bool isStaffRole(std::string_view role);

// The names of the capabilities a role text grants, in table order (empty for no role).
std::vector<std::string> capabilityNames(std::string_view role);

// The label of a role in the till's user menu.
std::string_view roleMenuLabel(std::string_view role);

}  // namespace velmora::access
