#pragma once
// A list of owning pointers the size of one pointer: most cells of a page
// hold one section, and a vector would take three words and a block for it.
// Null items are kept.

#include <memory>

#include "htmlview/util/small_list.h"

template <class T>
using TOwnerList = TSmallList<std::unique_ptr<T>, true>;
