// Walking a stand-in value by its component table, for the copy-routine
// tests: fill every readable and writable component with a distinct value,
// list the copied components that differ, tell whether every copied
// component is empty. Defined in a unit of its own: one function per table
// row of every data type is heavy to compile.
#pragma once

#include <string>
#include <vector>

#include "HL7TestValues.h"

namespace kx::test {

#define KX_TEST_DECLARE_WALKERS(Type, Intf, Parent, Rule, Id)                \
  void Fill(const Intf##Ptr& Value, const std::string& Tag);                 \
  void Diff(const Intf##Ptr& A, const Intf##Ptr& B, const std::string& Path, \
            std::vector<std::string>& Differences);                          \
  void CollectFilled(const Intf##Ptr& Value, const std::string& Path,        \
                     std::vector<std::string>& Filled);
KX_HL7_DATATYPES(KX_TEST_DECLARE_WALKERS)
#undef KX_TEST_DECLARE_WALKERS

}  // namespace kx::test
