// The dual IDispatch over this test program's own type library (resource 1, never registered).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "lxcom/com.h"
#include "lxcom_test.h"

namespace {

// Implements the type library's ISample by hand, while lxcom::Dual supplies the IDispatch side.
// The table lists ISample under two ids because a dual interface derives from IDispatch, so one
// pointer serves both.
class Sample : public lxcom::Object<Sample, lxcom::Dual<ISample>> {
public:
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(Sample, ISample, IID_ISample),
        LXCOM_INTERFACE(Sample, ISample, IID_IDispatch),
    };
    STDMETHODIMP get_Value(LONG* value) override {
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP put_Value(LONG value) override {
        m_value = value;
        return S_OK;
    }
    // Only index 3 has storage. Any other index yields 0 with S_FALSE, which still counts as
    // success.
    STDMETHODIMP get_Item(SHORT index, LONG* value) override {
        *value = index == 3 ? m_item : 0;
        return index == 3 ? S_OK : S_FALSE;
    }
    STDMETHODIMP put_Item(SHORT index, LONG value) override {
        if (index != 3) return S_FALSE;
        m_item = value;
        return S_OK;
    }
    STDMETHODIMP Join(BSTR left, BSTR right, BSTR* joined) override {
        // A null BSTR means empty text, and a std::wstring cannot be built from null, hence the
        // two checks. The result is a new BSTR that the caller frees.
        const std::wstring text = std::wstring(left ? left : L"") + L"+" + (right ? right : L"");
        *joined = ::SysAllocString(text.c_str());
        return *joined ? S_OK : E_OUTOFMEMORY;
    }

private:
    LONG m_value = 0;
    LONG m_item = 0;
};

DISPID IdOf(IDispatch* dispatch, const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // If the lookup fails, the test goes on with an id that matches none of the expected values.
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    return id;
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S_FALSE, meaning COM was already initialised on this thread, is accepted too; it also
        // has to be balanced by CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        lxcom::ComPtr<Sample> sample = lxcom::Make<Sample>();
        // The local pointer ends with SetUp, so m_dispatch alone keeps the object alive.
        ASSERT_EQ(sample.As(IID_IDispatch, m_dispatch), S_OK);
    }
    void TearDown() override {
        // The object must be released while COM is still initialised.
        m_dispatch.Reset();
        ::CoUninitialize();
    }
    // Arguments are passed last first, as IDispatch expects. For a property put the new value in
    // args[0] must be named DISPID_PROPERTYPUT; other calls have no named arguments. No exception
    // or argument error details are collected, just the HRESULT.
    HRESULT Call(DISPID id, WORD flags, VARIANTARG* args, UINT count, VARIANT* result) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {args, nullptr, count, 0};
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        return m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                                  nullptr);
    }
    lxcom::ComPtr<IDispatch> m_dispatch;
};

TEST_F(DispatchTest, NamesAndTypeInfoComeFromTheModulesTypeLibrary) {
    UINT count = 0;
    ASSERT_EQ(m_dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    lxcom::ComPtr<ITypeInfo> info;
    ASSERT_EQ(m_dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(::IsEqualGUID(attr->guid, IID_ISample));
    // The attributes belong to the type info and must be given back to it, not freed directly.
    info->ReleaseTypeAttr(attr);
    // With a count of 1, index 0 is the only valid one.
    EXPECT_EQ(m_dispatch->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.put()), DISP_E_BADINDEX);

    EXPECT_EQ(IdOf(m_dispatch.get(), L"Value"), 1);
    EXPECT_EQ(IdOf(m_dispatch.get(), L"item"), 2) << "names are matched without case";
    EXPECT_EQ(IdOf(m_dispatch.get(), L"Join"), 3);
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Missing")};
    DISPID id = 0;
    EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    // The interface id parameter is reserved and must be IID_NULL; another id is refused before
    // the name matters.
    EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_ISample, unknown, 1, LOCALE_USER_DEFAULT, &id),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, InvokeReachesTheVtableWithConvertedArguments) {
    VARIANT arg, result;
    ::VariantInit(&result);
    // Put Value from a text the type library converts to long; get it back.
    arg.vt = VT_BSTR;
    arg.bstrVal = ::SysAllocString(L"42");
    // Invoke converts the text "42" to the LONG that put_Value takes. The argument remains the
    // caller's, so it is cleared afterwards.
    ASSERT_EQ(Call(1, DISPATCH_PROPERTYPUT, &arg, 1, nullptr), S_OK);
    ::VariantClear(&arg);
    ASSERT_EQ(Call(1, DISPATCH_PROPERTYGET, nullptr, 0, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);

    // Indexed put and get (arguments in reverse order).
    VARIANT put[2];
    put[0].vt = VT_I4;
    put[0].lVal = -7;
    put[1].vt = VT_I2;
    put[1].iVal = 3;
    // put[0] is the new value -7 and put[1] the index 3, which arrives as put_Item(3, -7).
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, put, 2, nullptr), S_OK);
    VARIANT index;
    index.vt = VT_I4;  // converted to short
    index.lVal = 3;
    ::VariantClear(&result);
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, &index, 1, &result), S_OK);
    EXPECT_EQ(result.lVal, -7);

    // A method with texts in and out.
    VARIANT texts[2];
    texts[0].vt = VT_BSTR;
    texts[0].bstrVal = ::SysAllocString(L"right");
    texts[1].vt = VT_BSTR;
    texts[1].bstrVal = ::SysAllocString(L"left");
    ::VariantClear(&result);
    // texts[1] becomes the first parameter, so Join receives "left" and then "right".
    ASSERT_EQ(Call(3, DISPATCH_METHOD, texts, 2, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring_view(result.bstrVal), L"left+right");
    ::VariantClear(&result);
    ::VariantClear(&texts[0]);
    ::VariantClear(&texts[1]);

    // The library has no member with id 9.
    EXPECT_EQ(Call(9, DISPATCH_METHOD, nullptr, 0, &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(m_dispatch->Invoke(1, IID_ISample, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, nullptr, &result,
                                 nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

}  // namespace
