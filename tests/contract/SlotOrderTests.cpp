// The tables of operations are a binary contract between libraries built apart: each operation must
// sit in the slot the system gives it.
#include <gtest/gtest.h>

#include "vshell/Confirm.h"
#include "vshell/Folder.h"
#include "vshell/ListView.h"
#include "vshell/Memory.h"
#include "vshell/PidlArray.h"
#include "vshell/Progress.h"
#include "vshell/UiObjects.h"

#include <string.h>

namespace {

// The vtable slot of a virtual member function. With the Itanium C++ ABI that this compiler uses, a
// pointer to a virtual member holds 1 + the slot's byte offset in the table.
template <typename Method> ptrdiff_t SlotOf(Method method) {
    // This guards the memcpy below, which copies exactly two pointer-sized words out of the member
    // pointer.
    static_assert(sizeof(method) == 2 * sizeof(void*), "a pointer to member is a pointer and an adjustment");
    ptrdiff_t words[2];
    memcpy(words, &method, sizeof(words));
    // A non-virtual member holds a plain function address, whose low bit this ABI keeps at 0. Its
    // remainder is therefore not 1, and the check reports that instead of trusting the slot
    // returned below.
    EXPECT_EQ(words[0] % static_cast<ptrdiff_t>(sizeof(void*)), 1) << "not a virtual function";
    // Worked example on a 64-bit build: slot 3 is stored as 1 + 3 × 8 = 25, and (25 − 1) / 8 gives
    // 3. Slot 0 is stored as 1 and yields 0.
    return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

// Stringizing the method puts its name in the failure message, since the two numbers alone do not
// say which method moved.
#define EXPECT_SLOT(method, slot) EXPECT_EQ(SlotOf(&method), slot) << #method

// Reserved must keep slot 5 so that every later operation, from CompareItems to Release, stays
// where callers built against the table expect it.
TEST(SlotOrder, ItemHandler) {
    EXPECT_SLOT(ItemHandler::CreateFolder, 0);
    EXPECT_SLOT(ItemHandler::GetIcon, 1);
    EXPECT_SLOT(ItemHandler::ParseDisplayName, 2);
    EXPECT_SLOT(ItemHandler::MakeAbsolute, 3);
    EXPECT_SLOT(ItemHandler::SetItemName, 4);
    EXPECT_SLOT(ItemHandler::Reserved, 5);
    EXPECT_SLOT(ItemHandler::CompareItems, 6);
    EXPECT_SLOT(ItemHandler::GetAttributesOf, 7);
    EXPECT_SLOT(ItemHandler::GetUIObject, 8);
    EXPECT_SLOT(ItemHandler::GetDisplayName, 9);
    EXPECT_SLOT(ItemHandler::Release, 10);
}

// Here AddRef and Release are the last checked slots (15 and 16), while ShellStream puts them
// first; each table has its own fixed order.
TEST(SlotOrder, ShellFolder) {
    EXPECT_SLOT(ShellFolder::BeginEnum, 0);
    EXPECT_SLOT(ShellFolder::Next, 1);
    EXPECT_SLOT(ShellFolder::CountItems, 2);
    EXPECT_SLOT(ShellFolder::EndEnum, 3);
    EXPECT_SLOT(ShellFolder::BeginTransfer, 4);
    EXPECT_SLOT(ShellFolder::EndTransfer, 5);
    EXPECT_SLOT(ShellFolder::OpenRead, 6);
    EXPECT_SLOT(ShellFolder::OpenWrite, 7);
    EXPECT_SLOT(ShellFolder::CloseStream, 8);
    EXPECT_SLOT(ShellFolder::FinishWrite, 9);
    EXPECT_SLOT(ShellFolder::CreateFolder, 10);
    EXPECT_SLOT(ShellFolder::Delete, 11);
    EXPECT_SLOT(ShellFolder::GetBufferSize, 12);
    EXPECT_SLOT(ShellFolder::SetupProgress, 13);
    EXPECT_SLOT(ShellFolder::GetErrorText, 14);
    EXPECT_SLOT(ShellFolder::AddRef, 15);
    EXPECT_SLOT(ShellFolder::Release, 16);
}

TEST(SlotOrder, ShellStream) {
    EXPECT_SLOT(ShellStream::AddRef, 0);
    EXPECT_SLOT(ShellStream::Release, 1);
    EXPECT_SLOT(ShellStream::Read, 2);
    EXPECT_SLOT(ShellStream::Write, 3);
    EXPECT_SLOT(ShellStream::Seek, 4);
    EXPECT_SLOT(ShellStream::Tell, 5);
    EXPECT_SLOT(ShellStream::GetHandle, 6);
    EXPECT_SLOT(ShellStream::GetLastError, 7);
}

// Every user-interface object has its own table starting at slot 0, and Release is the highest
// slot checked for each.
TEST(SlotOrder, UserInterfaceObjects) {
    EXPECT_SLOT(ColumnProvider::GetColumn, 0);
    EXPECT_SLOT(ColumnProvider::GetSortText, 1);
    EXPECT_SLOT(ColumnProvider::Release, 2);
    EXPECT_SLOT(ContextMenu::QueryMenu, 0);
    EXPECT_SLOT(ContextMenu::QueryCommand, 1);
    EXPECT_SLOT(ContextMenu::InvokeCommand, 2);
    EXPECT_SLOT(ContextMenu::Release, 3);
    EXPECT_SLOT(OptionsPages::GetPage, 0);
    EXPECT_SLOT(OptionsPages::Release, 1);
    EXPECT_SLOT(MenuExtender::Refresh, 0);
    EXPECT_SLOT(MenuExtender::AddItems, 1);
    EXPECT_SLOT(MenuExtender::Invoke, 2);
    EXPECT_SLOT(MenuExtender::Release, 3);
    EXPECT_SLOT(FilePromptInfo::Confirm, 0);
    EXPECT_SLOT(FilePromptInfo::Release, 1);
}

// The list view's table has no Release; Destroy holds slot 6.
TEST(SlotOrder, ListView) {
    EXPECT_SLOT(ShellListView::GetItem, 0);
    EXPECT_SLOT(ShellListView::Create, 1);
    EXPECT_SLOT(ShellListView::ReplaceControl, 2);
    EXPECT_SLOT(ShellListView::SetColumn, 3);
    EXPECT_SLOT(ShellListView::Browse, 4);
    EXPECT_SLOT(ShellListView::OnNotify, 5);
    EXPECT_SLOT(ShellListView::Destroy, 6);
}

// ShellAllocator and MemoryManager both offer Alloc, Realloc and Free, but at slots 0–2 in one and
// 2–4 in the other, so one table cannot stand in for the other.
TEST(SlotOrder, MemoryAndArrays) {
    EXPECT_SLOT(ShellAllocator::Alloc, 0);
    EXPECT_SLOT(ShellAllocator::Realloc, 1);
    EXPECT_SLOT(ShellAllocator::Free, 2);
    EXPECT_SLOT(MemoryManager::CreateBitmap, 0);
    EXPECT_SLOT(MemoryManager::FreeBitmap, 1);
    EXPECT_SLOT(MemoryManager::Alloc, 2);
    EXPECT_SLOT(MemoryManager::Realloc, 3);
    EXPECT_SLOT(MemoryManager::Free, 4);
    EXPECT_SLOT(MemoryManager::AllocAligned, 5);
    EXPECT_SLOT(MemoryManager::FreeAligned, 6);
    EXPECT_SLOT(MemoryManager::SetLowMemoryCallback, 7);
    EXPECT_SLOT(MemoryManager::Destroy, 8);
    EXPECT_SLOT(MemoryManager::GetPrivateHeap, 9);
    EXPECT_SLOT(DynPidlArray::AddRef, 0);
    EXPECT_SLOT(DynPidlArray::Release, 1);
    EXPECT_SLOT(DynPidlArray::AllocItem, 2);
    EXPECT_SLOT(DynPidlArray::RenameItem, 3);
    EXPECT_SLOT(DynPidlArray::Clear, 4);
    EXPECT_SLOT(DynPidlArray::Find, 5);
    EXPECT_SLOT(DynPidlArray::Sort, 6);
    EXPECT_SLOT(DynPidlArray::SortByColumn, 7);
}

// Close and Release are separate slots, 5 and 6.
TEST(SlotOrder, Progress) {
    EXPECT_SLOT(StdProgressInterface::Create, 0);
    EXPECT_SLOT(StdProgressInterface::Send, 1);
    EXPECT_SLOT(StdProgressInterface::SetText, 2);
    EXPECT_SLOT(StdProgressInterface::Pump, 3);
    EXPECT_SLOT(StdProgressInterface::GetWindow, 4);
    EXPECT_SLOT(StdProgressInterface::Close, 5);
    EXPECT_SLOT(StdProgressInterface::Release, 6);
}

} // namespace
