// How a binding module's one list of library functions becomes its pointer declarations, their definitions
// and the binding: each module lists every name once, in binding order, as X(Name, Use), and expands the
// list with the three makers below.
#pragma once

// Called: a component calls the function, so a library without it counts as not loaded. Bound: bound for
// completeness, never called.
enum class TNameUse { Called, Bound };

// The pointer's type is the library header's own prototype of the function. A declared name cannot stand
// in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QPX_DECLARE_FUNCTION(Name, Use) extern decltype(&::Name) Name;
#define QPX_DEFINE_FUNCTION(Name, Use) decltype(&::Name) Name = nullptr;
// NOLINTEND(bugprone-macro-parentheses)
// Expanded inside BindNames(TLibraryBinder& Bind).
#define QPX_BIND_FUNCTION(Name, Use) Bind(Name, #Name, TNameUse::Use);
