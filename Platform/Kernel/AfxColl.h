// The class library's collections: growable arrays (CArray and its typed
// kin) and doubly linked lists (CList) with POSITION iteration.
#pragma once

#include "AfxString.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

// A vector behind the class library's interface, with signed indices. Element access goes through
// at(), so a bad index throws std::out_of_range; a negative one converts to a huge unsigned value
// and throws as well. As with any vector, growing may move the elements, so references, iterators
// and GetData pointers must not be kept across it.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    // Gives -1 for an empty array, so loops running up to and including it do nothing.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // A negative size counts as 0. New elements are value-initialised, and the growth hint is
    // ignored since the vector manages its own capacity.
    void SetSize(INT_PTR size, INT_PTR /*growBy*/ = -1) { m_items.resize(size > 0 ? size : 0); }

    const TYPE& GetAt(INT_PTR index) const { return m_items.at(index); }
    TYPE& GetAt(INT_PTR index) { return m_items.at(index); }
    void SetAt(INT_PTR index, ARG_TYPE value) { m_items.at(index) = value; }
    TYPE& ElementAt(INT_PTR index) { return m_items.at(index); }
    const TYPE& operator[](INT_PTR index) const { return m_items.at(index); }
    TYPE& operator[](INT_PTR index) { return m_items.at(index); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }

    // Returns the index of the new element, which is the upper bound after the push.
    INT_PTR Add(ARG_TYPE value)
    {
        m_items.push_back(value);
        return GetUpperBound();
    }
    // Returns where the appended block starts: adding 2 elements to 3 returns 3.
    INT_PTR Append(const CArray& other)
    {
        INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }
    void SetAtGrow(INT_PTR index, ARG_TYPE value)
    {
        if (index < 0)
            throw std::out_of_range("CArray::SetAtGrow");
        // Grows just far enough to hold index and fills the gap with value-initialised elements.
        // Setting index 5 in an array of 2 makes the size 6, with 2 to 4 as filler.
        if (index >= GetSize())
            m_items.resize(index + 1);
        m_items[index] = value;
    }
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1)
    {
        if (index < 0)
            throw std::out_of_range("CArray::InsertAt");
        // An index past the end first pads the array up to it: inserting one element at 4 into an
        // array of 2 leaves 5. An index equal to the size needs no padding and appends.
        if (index > GetSize())
            m_items.resize(index);
        m_items.insert(m_items.begin() + index, count, value);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        // The whole range is checked before anything is erased, so a throw leaves the array as it
        // was. Removing 0 elements at the end is allowed.
        if (index < 0 || count < 0 || index + count > GetSize())
            throw std::out_of_range("CArray::RemoveAt");
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }
    // RemoveAll destroys the elements but keeps the capacity; this asks the vector to give the
    // spare memory back.
    void FreeExtra() { m_items.shrink_to_fit(); }

    typename std::vector<TYPE>::iterator begin() { return m_items.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_items.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, LPCTSTR> {
public:
    using CArray<CString, LPCTSTR>::Add;
    // Declaring this overload would hide the base class's Add, hence the using line above. It
    // passes the string's character pointer on, as the base takes LPCTSTR.
    INT_PTR Add(const CString& value) { return CArray<CString, LPCTSTR>::Add(value.GetString()); }
};
class CUIntArray : public CArray<UINT, UINT> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CPtrArray : public CArray<void*, void*> {};

// An opaque iterator over a CList: the address of a node, null at the end.
struct __POSITION {};
typedef __POSITION* POSITION;

// Elements live in separately allocated nodes, so a POSITION stays valid while others are added or
// removed, until its own node goes. Accessors that need an element pass through Checked and throw
// std::out_of_range at a null position.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    struct Node {
        // The inserts initialise a node by member order, so links and value must keep this
        // sequence.
        Node* prev = nullptr;
        Node* next = nullptr;
        TYPE value;
    };

public:
    CList() = default;
    // A member-wise copy would share the nodes, and both destructors would delete them.
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    TYPE& GetHead() { return Checked(m_head)->value; }
    const TYPE& GetHead() const { return Checked(m_head)->value; }
    TYPE& GetTail() { return Checked(m_tail)->value; }
    const TYPE& GetTail() const { return Checked(m_tail)->value; }

    // On an empty list this passes a null position, which InsertBefore treats as the front;
    // AddTail relies on InsertAfter in the same way.
    POSITION AddHead(ARG_TYPE value) { return InsertBefore(Pos(m_head), value); }
    POSITION AddTail(ARG_TYPE value) { return InsertAfter(Pos(m_tail), value); }
    TYPE RemoveHead()
    {
        // The value is copied out first because RemoveAt deletes the node. An empty list throws
        // here, before anything changes.
        TYPE value = Checked(m_head)->value;
        RemoveAt(Pos(m_head));
        return value;
    }
    TYPE RemoveTail()
    {
        TYPE value = Checked(m_tail)->value;
        RemoveAt(Pos(m_tail));
        return value;
    }
    void RemoveAll()
    {
        for (Node* node = m_head; node;) {
            // The link is read before the delete, as the node is gone afterwards.
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return Pos(m_head); }
    POSITION GetTailPosition() const { return Pos(m_tail); }
    // Returns the element at pos and moves pos on, to null after the last one. A loop that saved
    // the old position may therefore remove that element and carry on with pos.
    TYPE& GetNext(POSITION& pos)
    {
        Node* node = Checked(NodeOf(pos));
        pos = Pos(node->next);
        return node->value;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* node = Checked(NodeOf(pos));
        pos = Pos(node->next);
        return node->value;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* node = Checked(NodeOf(pos));
        pos = Pos(node->prev);
        return node->value;
    }
    TYPE& GetAt(POSITION pos) { return Checked(NodeOf(pos))->value; }
    const TYPE& GetAt(POSITION pos) const { return Checked(NodeOf(pos))->value; }
    void SetAt(POSITION pos, ARG_TYPE value) { Checked(NodeOf(pos))->value = value; }

    POSITION InsertBefore(POSITION pos, ARG_TYPE value)
    {
        Node* at = NodeOf(pos);
        Node* node = new Node{nullptr, nullptr, value};
        if (!at) {   // empty list or end: becomes the head
            node->next = m_head;
            if (m_head)
                m_head->prev = node;
            m_head = node;
            if (!m_tail)
                m_tail = node;
        } else {
            // The new node takes over at's old link before at->prev is overwritten below. If at
            // was the head, m_head is updated instead of a predecessor's link.
            node->prev = at->prev;
            node->next = at;
            (at->prev ? at->prev->next : m_head) = node;
            at->prev = node;
        }
        ++m_count;
        return Pos(node);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value)
    {
        Node* at = NodeOf(pos);
        Node* node = new Node{nullptr, nullptr, value};
        if (!at) {   // empty list: becomes the tail
            node->prev = m_tail;
            if (m_tail)
                m_tail->next = node;
            m_tail = node;
            if (!m_head)
                m_head = node;
        } else {
            // Mirrors InsertBefore: the old successor is read before at->next changes, and m_tail
            // moves when at was the last node.
            node->next = at->next;
            node->prev = at;
            (at->next ? at->next->prev : m_tail) = node;
            at->next = node;
        }
        ++m_count;
        return Pos(node);
    }
    void RemoveAt(POSITION pos)
    {
        // The neighbours are joined around the node, with m_head or m_tail standing in for a
        // missing one; removing the sole node leaves both null. pos must come from this list, or
        // its ends and count would no longer match its nodes.
        Node* node = Checked(NodeOf(pos));
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        delete node;
        --m_count;
    }

    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        // The search begins after startAfter, so passing the previous result back in walks through
        // duplicates. Null starts at the head.
        Node* node = startAfter ? NodeOf(startAfter)->next : m_head;
        for (; node; node = node->next) {
            if (node->value == value)
                return Pos(node);
        }
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        // An index out of range gives null instead of throwing. Others are reached by walking from
        // the head, so the cost grows with the index.
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* node = m_head;
        while (index-- > 0)
            node = node->next;
        return Pos(node);
    }

private:
    // A position is the node's address under another type, and NodeOf reverses the cast.
    static POSITION Pos(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* NodeOf(POSITION pos) { return reinterpret_cast<Node*>(pos); }
    static Node* Checked(Node* node)
    {
        // This catches null alone; a position whose node was already deleted is not recognised.
        if (!node)
            throw std::out_of_range("CList: no element at this position");
        return node;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

// Elements are stored as CString but passed in as LPCTSTR, so Find compares a CString with a
// character pointer.
class CStringList : public CList<CString, LPCTSTR> {};
class CPtrList : public CList<void*, void*> {};
