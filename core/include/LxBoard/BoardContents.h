#pragma once
// The vocabulary every drawing part shares: the size-prefixed tool, line, surface and environment
// records, the reference-counted copy-on-write point and drawing payloads, the rectangle helpers,
// and the stroke interfaces with their factories. Plain data and interfaces; no window is opened.

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace BoardContentsInterface {

// Objects the library makes for a caller (strokes, drawables, payloads) live on the library's heap
// and are freed by it. Allocation failure gives null (the object is then not constructed).
class LXBOARD_API BoardObject {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new(std::size_t size, const char* file, int line) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete[](void* p) noexcept;
};

// ---- records (little-endian, copied by their size word) -------------------------------------

enum : WORD {
    TOOL_TYPE_SELECT = 0,
    TOOL_TYPE_NONDRAWING = 1,
    TOOL_TYPE_ERASER = 100,
    TOOL_TYPE_NORMAL_PEN = 200,
    TOOL_TYPE_MARKER_PEN = 300,
    TOOL_TYPE_WRITING_BRUSH = 350,
    TOOL_TYPE_REGULAR_POLYGON = 400,
};

struct LXBOARD_API LineInfo {
    WORD size;      // 12
    WORD type;      // 0; the factories refuse any other
    WORD width;     // pixels
    WORD reserved;  // 0; the factories refuse any other
    DWORD color;    // ARGB, alpha in the top byte
    LineInfo(WORD width, DWORD color, WORD reserved);
};
static_assert(sizeof(LineInfo) == 12, "LineInfo layout");

struct LXBOARD_API SurfaceInfo {
    WORD size;    // 8
    WORD type;    // 0
    DWORD value;  // polygon fill colour, ARGB (0 = no fill)
    explicit SurfaceInfo(DWORD value);
};
static_assert(sizeof(SurfaceInfo) == 8, "SurfaceInfo layout");

// Opaque to the library: every drawing tool only requires that one is given.
struct LXBOARD_API EnvironmentInfo {
    WORD shortValue;
    WORD unset;  // left as it is by the constructor
    LONG longValue;
    EnvironmentInfo(LONG longValue, WORD shortValue);
};
static_assert(sizeof(EnvironmentInfo) == 8, "EnvironmentInfo layout");

// Common head of every tool record; the type decides size and tail.
struct LXBOARD_API ToolInfo {
    WORD size;
    WORD type;
    WORD endDelay;  // ms a stroke waits after IStroke::End; 0 = finish at once
    WORD reserved;  // not set by the constructors
    LONG tag;       // -1 from every constructor; copied into the stroke, never interpreted
    ToolInfo();
};
static_assert(sizeof(ToolInfo) == 12, "ToolInfo head layout");

struct LXBOARD_API SelectToolInfo : ToolInfo {
    explicit SelectToolInfo(WORD endDelay);
};
static_assert(sizeof(SelectToolInfo) == 12, "SelectToolInfo layout");

struct LXBOARD_API EraserToolInfo : ToolInfo {
    WORD eraserSize;  // radius in pixels (offset 12)
    WORD unset14;
    explicit EraserToolInfo(WORD eraserSize);
};
static_assert(sizeof(EraserToolInfo) == 16, "EraserToolInfo layout");

struct LXBOARD_API NormalPenToolInfo : ToolInfo {
    BYTE feather;  // offset 12: width of the soft edge in pixels
    BYTE unset13[3];
    NormalPenToolInfo(WORD endDelay, BYTE feather);
};
static_assert(sizeof(NormalPenToolInfo) == 16, "NormalPenToolInfo layout");

struct LXBOARD_API MarkerPenToolInfo : NormalPenToolInfo {
    MarkerPenToolInfo(WORD endDelay, BYTE feather);
};
static_assert(sizeof(MarkerPenToolInfo) == 16, "MarkerPenToolInfo layout");

struct LXBOARD_API WritingBrushToolInfo : NormalPenToolInfo {
    BYTE spreadTime;      // offset 16, units of 20 ms
    BYTE speedThreshold;  // offset 17
    BYTE minWidthSpeed;   // offset 18
    BYTE unset19;
    WORD minWidth;  // offset 20
    WORD unset22;
    WritingBrushToolInfo(BYTE b16, BYTE b17, BYTE b18, WORD w20, WORD endDelay, BYTE feather);
};
static_assert(sizeof(WritingBrushToolInfo) == 24, "WritingBrushToolInfo layout");

struct LXBOARD_API RegularPolygonToolInfo : ToolInfo {
    BYTE byte12;  // offset 12, not read by the engine
    BYTE shape;   // offset 13: bits 0-2 shape, bit 3 star, bit 4, bits 5-7 rotation (45 degrees)
    BYTE unset14[2];
    RegularPolygonToolInfo(BYTE shape, BYTE star, BYTE bit4, BYTE rotation, WORD endDelay, BYTE byte12);
};
static_assert(sizeof(RegularPolygonToolInfo) == 16, "RegularPolygonToolInfo layout");

// ---- samples and transform ------------------------------------------------------------------

enum : WORD {
    MOUSEPT_FIRST = 0x8000,  // first point of a pen-down sequence
    MOUSEPT_LAST = 0x4000,   // last point of a pen-down sequence
};

struct LXBOARD_API MousePt {
    short x;
    short y;
    WORD flags;
    WORD time;  // ms since the previous point of the drawing
    MousePt(short x = 0, short y = 0, WORD flags = 0, WORD time = 100)
        : x(x), y(y), flags(flags), time(time) {}
};
static_assert(sizeof(MousePt) == 8, "MousePt layout");

// A pen sample with its accumulated time (ms from the start of the drawing).
struct tagDrawPt {
    MousePt pt;
    LONG time;
};
static_assert(sizeof(tagDrawPt) == 12, "tagDrawPt layout");

struct LXBOARD_API Matrix3 {
    float m11, m12, dx, m21, m22, dy;
    void Identity();
};
static_assert(sizeof(Matrix3) == 24, "Matrix3 layout");

// ---- reference-counted payloads -------------------------------------------------------------

class LXBOARD_API SmartMemory : public BoardObject {
public:
    class LXBOARD_API Data : public BoardObject {
    public:
        Data() : m_refs(1) {}
        virtual ~Data();
        // Interlocked; a null payload is returned unchanged (Refer) or gives 0 (Release).
        static Data* Refer(Data* d);
        static LONG Release(Data* d);
        LONG RefCount() const { return m_refs.load(std::memory_order_acquire); }

    private:
        std::atomic<std::int32_t> m_refs;
    };

    void ReleaseData();
    bool IsEmpty() const { return m_pData == nullptr; }

protected:
    SmartMemory() : m_pData(nullptr) {}
    // The copy rules of every handle: share the other's payload (taken before this one's is
    // released, so a handle may be assigned from an element of its own payload).
    void ShareFrom(const SmartMemory& other);
    Data* m_pData;
};

class LXBOARD_API DrawingObject : public SmartMemory {
public:
    enum : LONG { KIND_DRAWING = 0, KIND_POINTS = 1 };
    class LXBOARD_API Data : public SmartMemory::Data {
    public:
        explicit Data(LONG kind = KIND_DRAWING) : m_kind(kind) {}
        LONG m_kind;
    };

    DrawingObject(const DrawingObject& other);
    DrawingObject& operator=(const DrawingObject& other);
    ~DrawingObject();

    // In-place construction and destruction (elements of an array payload).
    static void _constructor(DrawingObject* at);
    static void _destructor(DrawingObject* at);

    Data* GetData() const { return static_cast<Data*>(m_pData); }
    // -1 when empty
    LONG GetKind() const { return m_pData ? GetData()->m_kind : -1; }

protected:
    DrawingObject() = default;
};

class LXBOARD_API MousePtsObject : public DrawingObject {
public:
    class LXBOARD_API Data : public DrawingObject::Data {
    public:
        static void* operator new(std::size_t size, int capacity) noexcept;
        static void operator delete(void* p, int capacity) noexcept;
        static void operator delete(void* p) noexcept;
        explicit Data(int capacity);
        ~Data() override;

        // A payload this handle alone owns with room for n more points (see the .cpp); null when
        // no memory could be had, d untouched then.
        static Data* PurchaseMoreSpace(Data* d, int n);

        MousePt* Points() { return reinterpret_cast<MousePt*>(this + 1); }
        const MousePt* Points() const { return reinterpret_cast<const MousePt*>(this + 1); }

        Matrix3 m_matrix;
        LONG m_count;
        LONG m_capacity;
    };

    MousePtsObject();
    // Appends one point; copies a shared payload first. FALSE when no memory (nothing changed).
    BOOL Add(const MousePt& pt);

    Data* GetData() const { return static_cast<Data*>(m_pData); }
    int GetCount() const { return m_pData ? GetData()->m_count : 0; }
    int GetCapacity() const { return m_pData ? GetData()->m_capacity : 0; }
    const MousePt* GetPoints() const { return m_pData ? GetData()->Points() : nullptr; }
    MousePt GetAt(int i) const { return GetData()->Points()[i]; }
};

class LXBOARD_API DrawingObjectArray : public SmartMemory {
public:
    class LXBOARD_API Data : public SmartMemory::Data {
    public:
        static void* operator new(std::size_t size, int capacity) noexcept;
        static void operator delete(void* p, int capacity) noexcept;
        static void operator delete(void* p) noexcept;
        explicit Data(int capacity);
        ~Data() override;

        static Data* PurchaseMoreSpace(Data* d, int n);

        DrawingObject* Items();
        const DrawingObject* Items() const;

        LONG m_count;
        LONG m_capacity;
    };

    DrawingObjectArray();
    DrawingObjectArray(const DrawingObjectArray& other);
    DrawingObjectArray& operator=(const DrawingObjectArray& other);
    ~DrawingObjectArray();

    // Appends a shared copy of obj. FALSE when no memory (nothing changed).
    BOOL Add(const DrawingObject& obj);

    Data* GetData() const { return static_cast<Data*>(m_pData); }
    int GetCount() const { return m_pData ? GetData()->m_count : 0; }
    int GetCapacity() const { return m_pData ? GetData()->m_capacity : 0; }
    const DrawingObject& GetAt(int i) const { return GetData()->Items()[i]; }
};

// ---- rectangles -----------------------------------------------------------------------------

// Inside this namespace the name hides GDI's Rectangle(); call that one as ::Rectangle.
class LXBOARD_API Rectangle {
public:
    // Bounding box by plain min/max; empty rectangles get no special treatment.
    static RECT UnionRect(const RECT* a, const RECT* b);
};

// Inverted rectangle that any union replaces; engines compare against it to see nothing was drawn.
inline constexpr RECT EmptyUnionRect = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
// The rectangle that clips nothing.
inline constexpr RECT InfiniteRect = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};

// ---- strokes and drawables ------------------------------------------------------------------

class LXBOARD_API IStroke : public BoardObject {
public:
    // Exported on its own: a nested class does not share its outer class's export.
    class LXBOARD_API INotify {
    public:
        virtual void OnStrokeEnd(IStroke* stroke, RECT dirty) = 0;
        virtual void OnStrokeDetach(IStroke* stroke) = 0;
        virtual void OnStrokeUpdate(IStroke* stroke, RECT updated, int pending);

    protected:
        ~INotify() = default;
    };

    IStroke() : m_tag(-1) {}
    virtual ~IStroke();
    virtual int Abort() = 0;
    virtual int End(BOOL now) = 0;
    virtual CLxBitmap* GetBitmap() = 0;
    virtual BOOL PenDown(int x, int y) = 0;
    virtual BOOL PenMove(int x, int y) = 0;
    virtual BOOL PenUp(int x, int y) = 0;
    virtual BOOL Draw(RECT rect, ScanlineProc proc, void* user) = 0;
    virtual DrawingObject* GetDrawingObject(DrawingObject* out) = 0;
    virtual DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) = 0;

    LONG m_tag;
};

// GetDrawingObject and GetDrawingObjectArray (strokes and drawables) take a live handle (for
// example a MousePtsObject or a DrawingObjectArray), replace what it holds and return it.
class LXBOARD_API IDrawable : public BoardObject {
public:
    virtual ~IDrawable();
    virtual int AddPoint(MousePt pt) = 0;
    virtual int AddPoints(MousePtsObject points) = 0;
    virtual int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
                     int reserved) = 0;
    virtual DrawingObject* GetDrawingObject(DrawingObject* out) = 0;
    virtual DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) = 0;
};

// Null for a missing or ill-typed record, a tool type without an engine, or no memory. The stroke
// runs its own worker thread and deletes itself; the caller never deletes it. transform is
// ignored.
LXBOARD_API IStroke* CreateStroke(CLxBitmap& target, const Matrix3* transform, DrawingObjectArray* previous,
                                  IStroke::INotify* notify, const EnvironmentInfo* env, const ToolInfo* tool,
                                  const LineInfo* line, const SurfaceInfo* surface);
// As CreateStroke, but a null tool gives the no-op drawable; the caller owns the result and
// deletes it through its virtual destructor.
LXBOARD_API IDrawable* CreateDrawable(SIZE size, const Matrix3* transform, DrawingObjectArray* previous,
                                      const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                                      const SurfaceInfo* surface);

namespace Stroke {

class LXBOARD_API CStrokeDoNothing {
public:
    virtual ~CStrokeDoNothing();

    // The library's bitmap-to-callback copier: draws no points, but hands the source's rows of
    // the (clipped) rectangle to the callback.
    class LXBOARD_API Drawable : public IDrawable {
    public:
        explicit Drawable(DrawingObjectArray* previous);
        ~Drawable() override;
        int AddPoint(MousePt pt) override;
        int AddPoints(MousePtsObject points) override;
        int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
                 int reserved) override;
        DrawingObject* GetDrawingObject(DrawingObject* out) override;
        DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

        int GetPointCount() const { return m_count; }
        const tagDrawPt* GetPoint(int i) const { return &m_points[i]; }

    private:
        BOOL Append(const MousePt& pt, LONG time);
        tagDrawPt* m_points;
        int m_count;
        int m_capacity;
        DrawingObjectArray m_previous;
        LONG m_reached;
    };
};

}  // namespace Stroke

}  // namespace BoardContentsInterface
