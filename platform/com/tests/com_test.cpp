/*
 * Exercises the COM object layer of lxcom with small test objects: interface lookup, reference and
 * module lock counts, class factories, the BSTR and VARIANT owners, and aggregation. Each test
 * object lists its interfaces in a table, and the tests compare the pointers, result codes and
 * counts that come back from queries. Counter tracks its lifetime in g_alive, while Part and Whole
 * log their destruction in g_order. Lock counts are compared with a baseline read at the start of
 * the test, so those tests drop their objects before the closing checks.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lxcom/com.h"

struct ICounter : IUnknown {
    virtual LONG STDMETHODCALLTYPE Next() = 0;
};
struct INamed : IUnknown {
    virtual const wchar_t* STDMETHODCALLTYPE Name() = 0;
};
// Binds the ids that typed calls such as counter.As(named) look up by interface type. They repeat
// IID_ICounter and IID_INamed below, and both sets must stay equal, or a typed query would ask for
// an id that Counter's table does not hold.
__CRT_UUID_DECL(ICounter, 0x6c1f20a1, 0x0d4e, 0x4f6b, 0x9a, 0x51, 0x3e, 0x27, 0x8b, 0x10, 0x44, 0x01)
__CRT_UUID_DECL(INamed, 0x6c1f20a1, 0x0d4e, 0x4f6b, 0x9a, 0x51, 0x3e, 0x27, 0x8b, 0x10, 0x44, 0x02)

namespace {

constexpr IID IID_ICounter = {0x6c1f20a1, 0x0d4e, 0x4f6b, {0x9a, 0x51, 0x3e, 0x27, 0x8b, 0x10, 0x44, 0x01}};
constexpr IID IID_INamed = {0x6c1f20a1, 0x0d4e, 0x4f6b, {0x9a, 0x51, 0x3e, 0x27, 0x8b, 0x10, 0x44, 0x02}};
constexpr CLSID CLSID_Counter = {
    0x6c1f20a1, 0x0d4e, 0x4f6b, {0x9a, 0x51, 0x3e, 0x27, 0x8b, 0x10, 0x44, 0x10}};

// Number of living Counter objects. Tests compare it with absolute values, so a Counter leaked by
// one test also breaks the checks of later ones.
int g_alive = 0;

class Counter : public lxcom::Object<Counter, ICounter, INamed> {
public:
    // INamed listed first on purpose: IUnknown must come from the table's first entry.
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(Counter, INamed, IID_INamed),
        LXCOM_INTERFACE(Counter, ICounter, IID_ICounter),
    };
    Counter() { ++g_alive; }
    ~Counter() override { --g_alive; }
    // Increments before returning, so the first call on a new object gives 1; a higher number
    // shows that an existing object was reached again.
    LONG STDMETHODCALLTYPE Next() override { return ++m_value; }
    const wchar_t* STDMETHODCALLTYPE Name() override { return L"counter"; }

private:
    LONG m_value = 0;
};

// Reads an object's reference count the only way COM offers: the count that Release returns.
template <typename T>
ULONG RefCount(T* p) {
    // The extra reference is already gone from the result: with two holders AddRef makes 3 and
    // Release returns 2. The caller must keep a reference of its own, or this Release would
    // destroy the object.
    p->AddRef();
    return p->Release();
}

TEST(LxCom, QueryInterfaceAnswersFromTheTable) {
    {
        // The inner block ends the life of all the pointers, so that g_alive can be checked after
        // it.
        lxcom::ComPtr<Counter> object = lxcom::Make<Counter>();
        ASSERT_TRUE(object);
        lxcom::ComPtr<ICounter> counter;
        lxcom::ComPtr<INamed> named;
        ASSERT_EQ(object->QueryInterface(IID_ICounter, counter.put_void()), S_OK);
        ASSERT_EQ(counter.As(named), S_OK);  // through the declared uuid
        EXPECT_EQ(counter->Next(), 1);
        EXPECT_EQ(std::wstring_view(named->Name()), L"counter");
        // The casts to void* compare raw addresses. ICounter and INamed are separate bases of
        // Counter, each with its own IUnknown part, so one object has two different interface
        // addresses.
        EXPECT_EQ(static_cast<void*>(counter.get()),
                  static_cast<void*>(static_cast<ICounter*>(object.get())));
        EXPECT_EQ(static_cast<void*>(named.get()), static_cast<void*>(static_cast<INamed*>(object.get())));
        EXPECT_NE(static_cast<void*>(counter.get()), static_cast<void*>(named.get()));

        // One identity whichever interface is asked.
        lxcom::ComPtr<IUnknown> u1, u2;
        ASSERT_EQ(counter.As(IID_IUnknown, u1), S_OK);
        ASSERT_EQ(named.As(IID_IUnknown, u2), S_OK);
        EXPECT_EQ(u1.get(), u2.get());
        // INamed heads kInterfaces, so its address serves as the identity even when the question
        // came through ICounter.
        EXPECT_EQ(static_cast<void*>(u1.get()), static_cast<void*>(named.get()));

        // Unknown interfaces: E_NOINTERFACE with the out-parameter cleared; no out-parameter: E_POINTER.
        void* out = reinterpret_cast<void*>(0x1234);
        // The out-parameter starts as a non-null marker, so the null found afterwards must have
        // been written by the call.
        EXPECT_EQ(object->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(object->QueryInterface(IID_ICounter, nullptr), E_POINTER);
        lxcom::ComPtr<IClassFactory> factory;
        EXPECT_EQ(counter.As(factory), E_NOINTERFACE);
        EXPECT_FALSE(factory);
        // A query through an empty pointer fails and also empties the target, which still held a
        // reference until here. That is why named is missing from the count of 4 below.
        EXPECT_EQ(lxcom::ComPtr<ICounter>().As(named), E_POINTER);
        EXPECT_FALSE(named);
        EXPECT_EQ(RefCount(object.get()), 4u);  // object, counter, u1, u2
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(LxCom, ReferencesCountToDestructionAndHoldTheModule) {
    // Other holders in the process may already keep the module locked, so the checks use
    // differences from this value.
    const LONG baseline = lxcom::Module::LockCount();
    EXPECT_EQ(lxcom::Module::CanUnloadNow(), baseline == 0 ? S_OK : S_FALSE);
    lxcom::ComPtr<Counter> a = lxcom::Make<Counter>();
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(lxcom::Module::LockCount(), baseline + 1);
    EXPECT_EQ(lxcom::Module::CanUnloadNow(), S_FALSE);

    EXPECT_EQ(a->AddRef(), 2u);
    EXPECT_EQ(a->Release(), 1u);
    lxcom::ComPtr<Counter> b = std::move(a);  // moves take no reference
    EXPECT_FALSE(a);
    EXPECT_EQ(RefCount(b.get()), 1u);
    lxcom::ComPtr<Counter> shared(b.get());  // sharing takes one
    EXPECT_EQ(RefCount(b.get()), 2u);
    // Detach gives up ownership without a Release: the count stays 2, one for b and one now
    // carried by the raw pointer until adopted takes it over.
    Counter* raw = shared.Detach();
    EXPECT_FALSE(shared);
    EXPECT_EQ(RefCount(raw), 2u);
    lxcom::ComPtr<Counter> adopted;
    adopted.Attach(raw);  // adopting takes none
    EXPECT_EQ(RefCount(raw), 2u);
    lxcom::ComPtr<ICounter> copy;
    // The temporary pointer holds a reference only until the end of the statement. Afterwards b,
    // adopted and copy remain, which makes 3.
    EXPECT_EQ(lxcom::ComPtr<ICounter>(b.get()).CopyTo(copy.put()), S_OK);
    EXPECT_EQ(RefCount(raw), 3u);
    copy.Reset();
    EXPECT_EQ(RefCount(raw), 2u);

    adopted.Reset();
    EXPECT_EQ(g_alive, 1);
    // The last reference goes here, which destroys the object and gives back its module lock; raw
    // must not be used from now on.
    b.Reset();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(lxcom::Module::LockCount(), baseline);
}

TEST(LxCom, ClassFactoryCreatesRefusesAggregationAndLocksTheServer) {
    static const lxcom::ClassEntry classes[] = {{&CLSID_Counter, &lxcom::ClassFactory<Counter>::Get}};
    const LONG baseline = lxcom::Module::LockCount();

    lxcom::ComPtr<IClassFactory> factory;
    // An interface id stands in for a class id that is not in the table; both are plain GUIDs.
    EXPECT_EQ(lxcom::GetClassObject(classes, IID_ICounter, IID_IClassFactory, factory.put_void()),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(lxcom::GetClassObject(classes, CLSID_Counter, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(lxcom::Module::LockCount(), baseline) << "a factory alone keeps no lock";

    lxcom::ComPtr<ICounter> counter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICounter, counter.put_void()), S_OK);
    EXPECT_EQ(counter->Next(), 1);
    // The caller's reference is the only one left; creation keeps none for itself.
    EXPECT_EQ(RefCount(counter.get()), 1u);
    EXPECT_EQ(lxcom::Module::LockCount(), baseline + 1);

    void* out = reinterpret_cast<void*>(0x1234);
    // Counter does not declare kAggregatable, and the requested id is not IUnknown, so an outer
    // object is refused.
    EXPECT_EQ(factory->CreateInstance(counter.get(), IID_ICounter, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The failed request for IDispatch leaves no object behind; the one still alive is held by
    // counter.
    EXPECT_EQ(g_alive, 1) << "the refused object is gone";

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    counter.Reset();
    // The total is unchanged but its cause is not: the object's lock went with counter, and the
    // one left comes from LockServer(TRUE). It needs the matching LockServer(FALSE).
    EXPECT_EQ(lxcom::Module::LockCount(), baseline + 1);
    EXPECT_EQ(lxcom::Module::CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(lxcom::Module::LockCount(), baseline);
    EXPECT_EQ(g_alive, 0);
}

TEST(LxCom, BstrAndVariantOwnTheirValues) {
    // The length is given explicitly because a view built from the literal alone would stop at the
    // embedded zero and have length 1.
    const std::wstring_view text(L"a\0b", 3);
    lxcom::Bstr s(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.View(), text);
    lxcom::Bstr moved = std::move(s);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.Length(), 0u);
    // Copy returns a BSTR that the caller must free; Attach below passes that duty to adopted.
    BSTR copy = moved.Copy();
    EXPECT_NE(copy, moved.get());
    EXPECT_EQ(::SysStringLen(copy), 3u);
    lxcom::Bstr adopted;
    adopted.Attach(copy);
    EXPECT_EQ(adopted.View(), text);

    // The view must be spelled out: a bare literal is a pointer, which converts to bool in
    // preference to a string view and would give VT_BOOL.
    lxcom::Variant v(std::wstring_view(L"pen"));
    ASSERT_EQ(v.Type(), VT_BSTR);
    VARIANT out;
    // CopyTo initialises the target without reading it, so an uninitialised VARIANT is fine here.
    // The copy belongs to the test, which clears it below.
    ASSERT_EQ(v.CopyTo(&out), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_NE(out.bstrVal, v.get().bstrVal) << "a deep copy";
    EXPECT_EQ(std::wstring_view(out.bstrVal), L"pen");
    ::VariantClear(&out);

    lxcom::Variant w = std::move(v);
    EXPECT_EQ(v.Type(), VT_EMPTY);
    EXPECT_EQ(w.Type(), VT_BSTR);
    // LONG{7} picks the constructor; a plain int would be ambiguous between LONG and bool. The
    // assignment first frees the text that w held.
    w = lxcom::Variant(LONG{7});
    EXPECT_EQ(w.Type(), VT_I4);
    EXPECT_EQ(w.get().lVal, 7);
    // Detach leaves the temporary empty, so its destructor clears nothing. A VT_BOOL owns no
    // memory, so handed needs no VariantClear.
    VARIANT handed = lxcom::Variant(true).Detach();
    EXPECT_EQ(handed.vt, VT_BOOL);
    EXPECT_EQ(handed.boolVal, VARIANT_TRUE);
    VARIANT* slot = w.put();
    EXPECT_EQ(slot->vt, VT_EMPTY);
}

// Aggregation: a part made inside a whole, which hands out the part's ICounter as its own.
std::vector<std::string> g_order;

// The inner object of the aggregation tests. kAggregatable is what lets its class factory accept
// an outer object.
class Part : public lxcom::Object<Part, ICounter> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {LXCOM_INTERFACE(Part, ICounter, IID_ICounter)};
    ~Part() override { g_order.push_back("part"); }
    LONG STDMETHODCALLTYPE Next() override { return ++m_value; }

private:
    LONG m_value = 0;
};

// The outer object. Its own table lists just INamed; ICounter is answered by forwarding to the
// part, so a client sees both interfaces on one object.
class Whole : public lxcom::Object<Whole, INamed> {
public:
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {LXCOM_INTERFACE(Whole, INamed, IID_INamed)};
    // Must run on a finished object before ICounter is asked for. It passes itself as the outer
    // object and requests IUnknown, the one id allowed when aggregating; the result is the part's
    // own non-delegating IUnknown, kept in m_part.
    HRESULT Init() {
        lxcom::ComPtr<IClassFactory> factory;
        HRESULT hr = lxcom::ClassFactory<Part>::Get(IID_IClassFactory, factory.put_void());
        if (FAILED(hr)) return hr;
        return factory->CreateInstance(static_cast<INamed*>(this), IID_IUnknown, m_part.put_void());
    }
    ~Whole() override {
        // Logged before the part is released, so g_order reads whole, then part.
        g_order.push_back("whole");
        m_part.Reset();
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        // A null out or a missing part falls through to the base class, which knows nothing of
        // ICounter.
        if (out && ::IsEqualIID(iid, IID_ICounter) && m_part) return m_part->QueryInterface(iid, out);
        return Object::QueryInterface(iid, out);
    }
    const wchar_t* STDMETHODCALLTYPE Name() override { return L"whole"; }
    // Borrowed pointer without a new reference, valid as long as the whole lives.
    IUnknown* PartUnknown() const { return m_part.get(); }

private:
    lxcom::ComPtr<IUnknown> m_part;
};

TEST(LxCom, AggregatedPartSharesTheOuterIdentityAndGoesWithIt) {
    g_order.clear();
    const LONG baseline = lxcom::Module::LockCount();
    {
        lxcom::ComPtr<Whole> whole = lxcom::Make<Whole>();
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->Init(), S_OK);
        // Two locks, because the whole and its part are each an object of the module.
        EXPECT_EQ(lxcom::Module::LockCount(), baseline + 2);

        // The non-delegating IUnknown answers IUnknown with itself and keeps the part's own count.
        IUnknown* inner = whole->PartUnknown();
        lxcom::ComPtr<IUnknown> innerAgain;
        ASSERT_EQ(inner->QueryInterface(IID_IUnknown, innerAgain.put_void()), S_OK);
        EXPECT_EQ(innerAgain.get(), inner);
        innerAgain.Reset();
        EXPECT_EQ(RefCount(inner), 1u);

        lxcom::ComPtr<ICounter> counter;
        ASSERT_EQ(whole->QueryInterface(IID_ICounter, counter.put_void()), S_OK);
        EXPECT_EQ(counter->Next(), 1);
        // One reference is held by whole and one by counter, although counter points into the
        // part.
        EXPECT_EQ(RefCount(whole.get()), 2u) << "the part's interface counts on the whole";
        EXPECT_EQ(RefCount(inner), 1u);

        // One identity: the part's interface answers the whole's IUnknown and its other interfaces.
        lxcom::ComPtr<IUnknown> fromPart, fromWhole;
        ASSERT_EQ(counter.As(IID_IUnknown, fromPart), S_OK);
        ASSERT_EQ(whole.As(IID_IUnknown, fromWhole), S_OK);
        EXPECT_EQ(fromPart.get(), fromWhole.get());
        EXPECT_NE(fromPart.get(), inner);
        lxcom::ComPtr<INamed> named;
        ASSERT_EQ(counter.As(named), S_OK);
        EXPECT_EQ(std::wstring_view(named->Name()), L"whole");

        // The whole lives while a client holds only the part's interface.
        fromPart.Reset();
        fromWhole.Reset();
        named.Reset();
        // From here counter is the only holder, and its reference counts on the whole, so neither
        // destructor has run. The next call returns 2, which shows that the part kept its state.
        whole.Reset();
        EXPECT_TRUE(g_order.empty());
        EXPECT_EQ(counter->Next(), 2);
        counter.Reset();
    }
    EXPECT_EQ(g_order, (std::vector<std::string>{"whole", "part"}));
    EXPECT_EQ(lxcom::Module::LockCount(), baseline);
}

TEST(LxCom, AggregationOnlyForIUnknownAndOnlyWhereTheClassAllows) {
    // Init is not called: this object only serves as an outer pointer for the refused requests.
    lxcom::ComPtr<Whole> outer = lxcom::Make<Whole>();
    lxcom::ComPtr<IClassFactory> parts, counters;
    ASSERT_EQ(lxcom::ClassFactory<Part>::Get(IID_IClassFactory, parts.put_void()), S_OK);
    ASSERT_EQ(lxcom::ClassFactory<Counter>::Get(IID_IClassFactory, counters.put_void()), S_OK);
    void* out = reinterpret_cast<void*>(0x1234);
    // Part allows aggregation, but the request for ICounter instead of IUnknown is refused.
    EXPECT_EQ(parts->CreateInstance(static_cast<INamed*>(outer.get()), IID_ICounter, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // Here the id is right, but Counter has not opted in.
    EXPECT_EQ(counters->CreateInstance(static_cast<INamed*>(outer.get()), IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // Stand-alone, the aggregatable class is an ordinary object.
    lxcom::ComPtr<ICounter> alone;
    ASSERT_EQ(parts->CreateInstance(nullptr, IID_ICounter, alone.put_void()), S_OK);
    lxcom::ComPtr<IUnknown> identity;
    ASSERT_EQ(alone.As(IID_IUnknown, identity), S_OK);
    // ICounter is the first entry of Part's table, so it doubles as the identity; alone and
    // identity together make the count 2.
    EXPECT_EQ(static_cast<void*>(identity.get()), static_cast<void*>(alone.get()));
    EXPECT_EQ(RefCount(alone.get()), 2u);
}

}  // namespace
