// The item names the library dispatches, for tests that go over every item.
#ifndef TESTS_SUPPORT_DISPATCHEDITEMS_H
#define TESTS_SUPPORT_DISPATCHEDITEMS_H

#include <string>
#include <vector>

namespace testsupport {

// The names QueryConfig reads (`query`) or SetConfig writes, in the
// library's dispatch order.
std::vector<std::string> DispatchedNames(bool query);

}  // namespace testsupport

#endif
