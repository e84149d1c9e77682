// The scenes of 3D and prism map windows in VTK: grid surfaces (a structured
// grid cut below its null height and draped with the map's picture) and
// prisms (region outlines and their holes triangulated and extruded), lit and rendered off
// screen into pixels. This file is the library OVVTK3D780, which the program
// opens on its first 3D window.
#include "docwins/view3d_vtk.h"

#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkAutoInit.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkClipPolyData.h>
#include <vtkContourTriangulator.h>
#include <vtkExtractGrid.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkLight.h>
#include <vtkLightCollection.h>
#include <vtkLinearExtrusionFilter.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkObject.h>
#include <vtkOutputWindow.h>
#include <vtkPlane.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataNormals.h>
#include <vtkPropPicker.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSMPTools.h>
#include <vtkSmartPointer.h>
#include <vtkStructuredGrid.h>
#include <vtkStructuredGridGeometryFilter.h>
#include <vtkTexture.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWorldPointPicker.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

// Registers VTK's OpenGL classes when the library loads. Without it vtkRenderWindow::New and its
// like would find no working implementation to create.
VTK_MODULE_INIT(vtkRenderingOpenGL2);

namespace {

// The actor is what the renderer draws. The extrusion is kept beside it so that PrismHeight can
// change the height in place, without triangulating the region again.
struct PrismParts {
    vtkSmartPointer<vtkActor> actor;
    vtkSmartPointer<vtkLinearExtrusionFilter> extrusion;
};

// What the void* of each entry point refers to. Prisms are found by table row, surfaces by the
// index of their adding; surfaces are not taken out one by one, so an index holds until the scene
// is destroyed.
struct Scene3D {
    vtkSmartPointer<vtkRenderWindow> window;
    vtkSmartPointer<vtkRenderer> renderer;
    vtkSmartPointer<vtkWorldPointPicker> picker;
    std::map<std::int32_t, PrismParts> prisms;
    std::vector<vtkSmartPointer<vtkActor>> surfaces;  // in the order they were added
    vtkSmartPointer<vtkTexture> prismTexture;
    // West, south, east and north edge of the area the prism picture covers.
    double cover[4] = {0, 0, 1, 1};
    // The size of the last successful Render, which Pan falls back on.
    int width = 0, height = 0;
    bool rendered = false;
};

// A texture from pixels whose first row is the picture's top: image row 0 is
// where texture coordinate v = 0 points.
vtkSmartPointer<vtkTexture> View3DBitmapTexture(const std::uint32_t* pixels, int w, int h) {
    // Null means no texture, and the callers differ: AddSurface goes on without one, PrismTexture
    // stores the null, ReplaceSurface returns 0.
    if (!pixels || w < 1 || h < 1) return nullptr;
    vtkNew<vtkImageData> image;
    image->SetDimensions(w, h, 1);
    image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
    auto* out = static_cast<unsigned char*>(image->GetScalarPointer());
    for (int i = 0; i < w * h; ++i) {
        const std::uint32_t c = pixels[i];
        // A pixel is 0x00RRGGBB and its top byte is dropped: 0x00FF8000 becomes 255, 128, 0.
        out[3 * i] = static_cast<unsigned char>((c >> 16) & 0xFF);
        out[3 * i + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
        out[3 * i + 2] = static_cast<unsigned char>(c & 0xFF);
    }
    auto texture = vtkSmartPointer<vtkTexture>::New();
    texture->SetInputData(image);
    texture->InterpolateOn();
    // The bytes are colours already and must not pass through a lookup table.
    texture->SetColorModeToDirectScalars();
    return texture;
}

void* SceneCreate(const double background[3]) {
    // VTK's messages would go to the terminal of a statement run.
    vtkObject::GlobalWarningDisplayOff();
    // A static initialiser runs once in the process, so the first scene picks the backend for all
    // later ones. VTK's parallel loops then run on the calling thread.
    static const bool sequential = vtkSMPTools::SetBackend("Sequential");
    (void)sequential;
    // A failed allocation comes back as a null scene rather than as an exception through the
    // function table.
    auto* s = new (std::nothrow) Scene3D;
    if (!s) return nullptr;
    s->window = vtkSmartPointer<vtkRenderWindow>::New();
    s->window->SetOffScreenRendering(1);
    s->window->SetMultiSamples(0);
    s->renderer = vtkSmartPointer<vtkRenderer>::New();
    s->renderer->SetBackground(background[0], background[1], background[2]);
    // The lights stay where the statements put them; prism maps move their
    // first light with the camera themselves.
    s->renderer->LightFollowCameraOff();
    // VTK would otherwise make a light of its own for a scene that has none; now the only lights
    // are those AddLight puts in.
    s->renderer->AutomaticLightCreationOff();
    s->window->AddRenderer(s->renderer);
    s->picker = vtkSmartPointer<vtkWorldPointPicker>::New();
    return s;
}

void SceneDestroy(void* scene) {
    auto* s = static_cast<Scene3D*>(scene);
    // Null is accepted here; the other entries expect a live scene.
    if (!s) return;
    s->prisms.clear();
    s->surfaces.clear();
    // Finalize needs the window object, so it comes before the delete that drops the last
    // references held here.
    if (s->window) s->window->Finalize();
    delete s;
}

int AddLight(void* scene, const double* position, const double colour[3], double intensity) {
    auto* s = static_cast<Scene3D*>(scene);
    vtkNew<vtkLight> light;
    // A null position keeps VTK's default place, and an intensity of 0 or less keeps the default
    // of 1.
    if (position) light->SetPosition(position[0], position[1], position[2]);
    light->SetColor(colour[0], colour[1], colour[2]);
    if (intensity > 0) light->SetIntensity(intensity);
    // The order of adding counts: kOv3DLightAtCamera moves the first light, while MainLight picks
    // the second when there is one.
    s->renderer->AddLight(light);
    return 1;
}

// The mapper of a grid surface: the mesh cut below its clip height.
vtkSmartPointer<vtkPolyDataMapper> SurfaceMapper(int nx, int ny, const double* xyz, const float* uv,
                                                 double clipHeight) {
    vtkNew<vtkStructuredGrid> grid;
    vtkNew<vtkPoints> points;
    vtkNew<vtkFloatArray> tcoords;
    tcoords->SetNumberOfComponents(2);
    // The product is formed in vtkIdType, not int, so a large grid does not overflow it.
    const vtkIdType n = static_cast<vtkIdType>(nx) * ny;
    points->SetNumberOfPoints(n);
    tcoords->SetNumberOfTuples(n);
    // Points come row by row with x running fastest, as a structured grid expects: with nx = 3,
    // column 1 of row 2 is point 7. Each has three numbers in xyz and two in uv.
    for (vtkIdType k = 0; k < n; ++k) {
        points->SetPoint(k, xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]);
        const float t[2] = {uv[2 * k], uv[2 * k + 1]};
        tcoords->SetTypedTuple(k, t);
    }
    grid->SetDimensions(nx, ny, 1);
    grid->SetPoints(points);
    grid->GetPointData()->SetTCoords(tcoords);
    vtkNew<vtkExtractGrid> extract;
    extract->SetInputData(grid);
    // The bounds are inclusive, hence the - 1, and take in the whole grid.
    extract->SetVOI(0, nx - 1, 0, ny - 1, 0, 0);
    vtkNew<vtkStructuredGridGeometryFilter> geometry;
    geometry->SetInputConnection(extract->GetOutputPort());
    // What lies at or below the clip height (null cells, cells outside the
    // map's clip region) is cut away.
    vtkNew<vtkPlane> plane;
    plane->SetOrigin(0, 0, clipHeight);
    // With the normal pointing down, the plane's value is clipHeight - z. For a clip height of 10,
    // a point at 12 gives -2 and one at 8 gives 2. The filter's main output keeps the positive
    // side, so the wanted upper part comes out as the clipped output.
    plane->SetNormal(0, 0, -1);
    vtkNew<vtkClipPolyData> clip;
    clip->SetInputConnection(geometry->GetOutputPort());
    clip->SetClipFunction(plane);
    clip->GenerateClippedOutputOn();
    vtkNew<vtkPolyDataNormals> normals;
    // Port 1 is the clipped output, filled only because GenerateClippedOutputOn was called above.
    normals->SetInputConnection(clip->GetOutputPort(1));
    // Without splitting, neighbouring cells share one normal per point, and the surface is shaded
    // smoothly even over sharp ridges.
    normals->SplittingOff();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
    // The connection keeps the whole chain of filters alive after the local pointers here are
    // gone.
    mapper->SetInputConnection(normals->GetOutputPort());
    mapper->ScalarVisibilityOff();
    return mapper;
}

int AddSurface(void* scene, int nx, int ny, const double* xyz, const float* uv, double clipHeight,
               const std::uint32_t* texture, int tw, int th, double scale) {
    auto* s = static_cast<Scene3D*>(scene);
    // Fewer than two points either way make no cell. The test comes before anything is added to
    // the scene.
    if (nx < 2 || ny < 2 || !xyz || !uv) return 0;
    vtkNew<vtkActor> actor;
    actor->SetMapper(SurfaceMapper(nx, ny, xyz, uv, clipHeight));
    // The vertical scale sits on the actor, not in the points, so kOv3DScale can change it without
    // a new mesh. The clip height is therefore compared with unscaled heights.
    actor->SetScale(1, 1, scale);
    if (vtkSmartPointer<vtkTexture> t = View3DBitmapTexture(texture, tw, th)) actor->SetTexture(t);
    s->renderer->AddActor(actor);
    s->surfaces.emplace_back(actor.GetPointer());
    return 1;
}

int ReplaceSurface(void* scene, int index, int nx, int ny, const double* xyz, const float* uv,
                   double clipHeight, const std::uint32_t* texture, int tw, int th) {
    auto* s = static_cast<Scene3D*>(scene);
    if (index < 0 || static_cast<std::size_t>(index) >= s->surfaces.size()) return 0;
    vtkActor* actor = s->surfaces[static_cast<std::size_t>(index)];
    // Either part may be null to keep what is there. The actor itself stays, and with it its scale
    // and its index.
    if (xyz) {
        if (nx < 2 || ny < 2 || !uv) return 0;
        actor->SetMapper(SurfaceMapper(nx, ny, xyz, uv, clipHeight));
    }
    if (texture) {
        vtkSmartPointer<vtkTexture> t = View3DBitmapTexture(texture, tw, th);
        if (!t) return 0;
        actor->SetTexture(t);
    }
    return 1;
}

int PrismTexture(void* scene, const std::uint32_t* texture, int tw, int th, const double cover[4]) {
    auto* s = static_cast<Scene3D*>(scene);
    // Unusable pixels store a null texture here, and prisms put later get a plain colour instead.
    s->prismTexture = View3DBitmapTexture(texture, tw, th);
    // PutPrism works out texture coordinates from the cover as it stands at that moment, so the
    // cover has to be set before the prisms that use it.
    for (int i = 0; i < 4; ++i) s->cover[i] = cover[i];
    for (auto& p : s->prisms) p.second.actor->SetTexture(s->prismTexture);
    return 1;
}

// How a prism's faces take the light. The two lights together would drive
// every upward face past its own colour, a white top into the white
// background: the faces reflect a share of them, so that a face lit fully
// by all shows a little under its colour, and keep some ambient light, so
// that a face turned from both stays a dark shade of it, not black.
constexpr double kPrismAmbient = 0.3, kPrismDiffuse = 0.6;

// Run once for each prism as it is made, so the lights must be in the scene by then.
void PrismLighting(Scene3D* s, vtkProperty* property) {
    double sum = 0;
    vtkLightCollection* lights = s->renderer->GetLights();
    lights->InitTraversal();
    while (vtkLight* l = lights->GetNextItem())
        if (l->GetSwitch()) sum += l->GetIntensity();
    property->SetAmbient(kPrismAmbient);
    // Two lights of intensity 1 give 0.6 / 2 = 0.3 each, so a face lit fully by both shows 0.3 +
    // 0.3 + 0.3 = 0.9 of its colour. The floor of 1 keeps a weak light, say 0.5, from raising the
    // share above 0.6.
    property->SetDiffuse(kPrismDiffuse / std::max(1.0, sum));
}

// The texture coordinates of a prism's outline: one picture of the whole
// table drapes every prism, each showing its own part, the picture's top
// row at the table's northern edge. The extrusion carries them up.
void PrismTextureCoords(const Scene3D* s, vtkPolyData* outline) {
    const double w = s->cover[2] - s->cover[0], h = s->cover[3] - s->cover[1];
    vtkPoints* points = outline->GetPoints();
    const vtkIdType n = points ? points->GetNumberOfPoints() : 0;
    vtkNew<vtkFloatArray> tcoords;
    tcoords->SetNumberOfComponents(2);
    tcoords->SetName("TCoords");
    tcoords->SetNumberOfTuples(n);
    for (vtkIdType i = 0; i < n; ++i) {
        double p[3];
        points->GetPoint(i, p);
        // With a cover of (0, 0) to (200, 100), the point (50, 75) gets u = 50 / 200 = 0.25 and v
        // = (100 - 75) / 100 = 0.25, v counting down from the north. A cover with no width or
        // height gives 0 instead of a division by zero.
        const float t[2] = {static_cast<float>(w != 0 ? (p[0] - s->cover[0]) / w : 0),
                            static_cast<float>(h != 0 ? (s->cover[3] - p[1]) / h : 0)};
        tcoords->SetTypedTuple(i, t);
    }
    outline->GetPointData()->SetTCoords(tcoords);
}

// Whether (x, y) lies inside the ring of n points at xy (even-odd rule).
bool PrismInsideRing(const double* xy, int n, double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // The first test lets through only edges that cross the height y, so yj - yi cannot be 0.
        // For the square (0,0) to (4,4) and the point (1,1), the right edge is crossed at x = 4
        // and flips the answer; the left one, at 0, does not.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Positive for an anticlockwise ring, negative for a clockwise one: the unit square taken
// anticlockwise from the origin sums to 2 and gives 1.
double PrismRingArea(const double* xy, int n) {
    double twice = 0;
    for (int i = 0, j = n - 1; i < n; j = i++) twice += xy[2 * j] * xy[2 * i + 1] - xy[2 * i] * xy[2 * j + 1];
    return twice / 2;
}

int PutPrism(void* scene, std::int32_t row, int rings, const int* ringSizes, const double* xy, double height,
             double scale) {
    auto* s = static_cast<Scene3D*>(scene);
    if (rings < 1) return 0;
    // A region's rings are its outlines and its holes by how they nest: a ring
    // inside an odd number of others is a hole. The triangulation takes the
    // outlines anticlockwise and the holes clockwise, and fills only between.
    std::vector<int> starts(static_cast<std::size_t>(rings));
    // Sizes 4, 3 and 5 give starts 0, 4 and 7. Rings too short to draw still count, because their
    // points lie in xy as well.
    for (int r = 0, at = 0; r < rings; at += ringSizes[r], ++r) starts[static_cast<std::size_t>(r)] = at;
    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> lines;
    for (int r = 0; r < rings; ++r) {
        const int n = ringSizes[r];
        if (n < 3) continue;
        const double* ring = xy + 2 * starts[static_cast<std::size_t>(r)];
        // Only the ring's first point is tested against the others, which is enough as long as
        // rings do not cross.
        int depth = 0;
        for (int o = 0; o < rings; ++o)
            if (o != r && ringSizes[o] >= 3 &&
                PrismInsideRing(xy + 2 * starts[static_cast<std::size_t>(o)], ringSizes[o], ring[0], ring[1]))
                ++depth;
        // An outline has depth 0, a lake in it 1 and an island in the lake 2, so the lake is a
        // hole and the island is solid again.
        const bool hole = depth % 2 == 1;
        // True when the ring runs the wrong way: an anticlockwise hole (true == true) or a
        // clockwise outline (false == false).
        const bool reverse = (PrismRingArea(ring, n) > 0) == hole;
        const vtkIdType first = points->GetNumberOfPoints();
        for (int i = 0; i < n; ++i) {
            const int k = reverse ? n - 1 - i : i;
            points->InsertNextPoint(ring[2 * k], ring[2 * k + 1], 0);
        }
        for (int i = 0; i < n; ++i) {
            // All rings share one point list, so indices start at first. The remainder closes the
            // ring: with n = 4 the last segment runs from first + 3 back to first.
            const vtkIdType segment[2] = {first + i, first + (i + 1) % n};
            lines->InsertNextCell(2, segment);
        }
    }
    // No ring had three points. Nothing in the scene has changed yet, so an earlier prism of this
    // row stays.
    if (lines->GetNumberOfCells() == 0) return 0;
    vtkNew<vtkPolyData> contours;
    contours->SetPoints(points);
    contours->SetLines(lines);
    vtkNew<vtkCellArray> polys;
    const double up[3] = {0, 0, 1};
    // The upward normal makes anticlockwise, seen from above, the sense of an outline. The
    // triangles come back as indices into the same points.
    vtkContourTriangulator::TriangulateContours(contours, 0, lines->GetNumberOfCells(), polys, up);
    if (polys->GetNumberOfCells() == 0) return 0;
    vtkNew<vtkPolyData> outline;
    outline->SetPoints(points);
    // Only the triangles go on to the extrusion, not the contour lines, so walls rise just from
    // the edges that bound the filled area.
    outline->SetPolys(polys);
    PrismTextureCoords(s, outline);
    auto extrusion = vtkSmartPointer<vtkLinearExtrusionFilter>::New();
    extrusion->SetInputData(outline);
    extrusion->SetExtrusionTypeToVectorExtrusion();
    // The vector has length 1, so the scale factor is the height itself; PrismHeight and
    // kOv3DPrismHeightGet depend on that.
    extrusion->SetVector(0, 0, 1);
    extrusion->SetScaleFactor(height);
    // Without caps the prism would be walls alone, with no top face.
    extrusion->CappingOn();
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(extrusion->GetOutputPort());
    mapper->ScalarVisibilityOff();
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper);
    actor->SetScale(1, 1, scale);
    // Without a picture the colour is random, so putting the same row again also changes its
    // colour.
    if (s->prismTexture)
        actor->SetTexture(s->prismTexture);
    else
        actor->GetProperty()->SetColor(vtkMath::Random(), vtkMath::Random(), vtkMath::Random());
    PrismLighting(s, actor->GetProperty());
    auto old = s->prisms.find(row);
    if (old != s->prisms.end()) {
        // The renderer holds its own reference, so dropping the map entry alone would leave the
        // old prism on show.
        s->renderer->RemoveActor(old->second.actor);
        s->prisms.erase(old);
    }
    s->renderer->AddActor(actor);
    s->prisms[row] = PrismParts{actor, extrusion};
    return 1;
}

int RemovePrism(void* scene, std::int32_t row) {
    auto* s = static_cast<Scene3D*>(scene);
    auto it = s->prisms.find(row);
    if (it == s->prisms.end()) return 0;
    s->renderer->RemoveActor(it->second.actor);
    s->prisms.erase(it);
    return 1;
}

int PrismHeight(void* scene, std::int32_t row, double height) {
    auto* s = static_cast<Scene3D*>(scene);
    auto it = s->prisms.find(row);
    if (it == s->prisms.end()) return 0;
    // This is the height before the actor's scale: height 20 in a scene scaled by 2 is drawn 40
    // high.
    if (it->second.extrusion->GetScaleFactor() != height) it->second.extrusion->SetScaleFactor(height);
    return 1;
}

int PrismRows(void* scene, std::int32_t* out, int max) {
    auto* s = static_cast<Scene3D*>(scene);
    int n = 0;
    for (const auto& p : s->prisms) {
        // Counting goes on past max, so the result is the full number: with five prisms and max 3,
        // three rows are written and 5 is returned. A null out just counts. Rows come in ascending
        // order, as the map keeps them.
        if (n < max && out) out[n] = p.first;
        ++n;
    }
    return n;
}

vtkLight* MainLight(Scene3D* s) {
    vtkLightCollection* lights = s->renderer->GetLights();
    const int n = lights->GetNumberOfItems();
    if (n == 0) return nullptr;
    // Of two lights the second is the main one, since the first may be tied to the camera; a lone
    // light serves as both.
    return vtkLight::SafeDownCast(lights->GetItemAsObject(n > 1 ? 1 : 0));
}

// Walks the renderer's own actors, so surfaces and prisms are both reached. fn is a plain function
// pointer, so a lambda passed here cannot capture and gets its data through value.
void ForEachActor(Scene3D* s, void (*fn)(vtkActor*, const double*), const double* value) {
    vtkActorCollection* actors = s->renderer->GetActors();
    actors->InitTraversal();
    while (vtkActor* a = actors->GetNextActor()) fn(a, value);
}

// Shifts the camera so that the scene follows a drag. v holds the pixels moved right and down, a
// divisor for the step (0 counts as 1), and the view's width and height (0 for those of the last
// Render).
void Pan(Scene3D* s, double* v) {
    vtkCamera* c = s->renderer->GetActiveCamera();
    double f[3], p[3];
    c->GetFocalPoint(f);
    c->GetPosition(p);
    const int width = v[3] > 0 ? static_cast<int>(v[3]) : std::max(1, s->width);
    const int height = v[4] > 0 ? static_cast<int>(v[4]) : std::max(1, s->height);
    // The projection depends on the window's size, so that has to match the view before any point
    // is converted.
    if (s->window->GetSize()[0] != width || s->window->GetSize()[1] != height)
        s->window->SetSize(width, height);
    s->renderer->SetWorldPoint(f[0], f[1], f[2], 1);
    s->renderer->WorldToDisplay();
    double d[3];
    s->renderer->GetDisplayPoint(d);
    // Takes the spot the drag leads to, at the focal point's own depth. The display's y runs
    // upwards, so a move down is subtracted.
    s->renderer->SetDisplayPoint(width / 2.0 + v[0], height / 2.0 - v[1], d[2]);
    s->renderer->DisplayToWorld();
    double w[4];
    s->renderer->GetWorldPoint(w);
    // The result is homogeneous and must be divided by its fourth part before it is a point.
    if (w[3] != 0 && w[3] != 1)
        for (int i = 0; i < 3; ++i) w[i] /= w[3];
    const double k = v[2] != 0 ? v[2] : 1;
    double nf[3], np[3];
    // Both points move by the same amount, which keeps the direction and the distance of view. The
    // shift is f - w, against the drag: the camera goes left and the picture goes right.
    for (int i = 0; i < 3; ++i) {
        nf[i] = f[i] + (f[i] - w[i]) / k;
        np[i] = p[i] + (f[i] - w[i]) / k;
    }
    c->SetFocalPoint(nf);
    c->SetPosition(np);
}

// One entry for all the small operations. The code decides whether v is read or written and how
// many numbers it must hold; an unknown code gives 0.
double Op(void* scene, int code, double* v) {
    auto* s = static_cast<Scene3D*>(scene);
    vtkCamera* c = s->renderer->GetActiveCamera();
    switch (code) {
        case kOv3DCameraGet:
            // Fills fourteen numbers: position, focal point, view up, view-plane normal and the
            // two clipping distances.
            c->GetPosition(v);
            c->GetFocalPoint(v + 3);
            c->GetViewUp(v + 6);
            c->GetViewPlaneNormal(v + 9);
            c->GetClippingRange(v + 12);
            return 1;
        case kOv3DCameraPosition:
            c->SetPosition(v);
            return 1;
        case kOv3DCameraFocal:
            c->SetFocalPoint(v);
            return 1;
        case kOv3DCameraViewUp:
            c->SetViewUp(v);
            return 1;
        case kOv3DCameraClip:
            c->SetClippingRange(v);
            return 1;
        case kOv3DAzimuth:
            c->Azimuth(v[0]);
            return 1;
        case kOv3DElevation:
            c->Elevation(v[0]);
            return 1;
        case kOv3DRoll:
            c->Roll(v[0]);
            return 1;
        case kOv3DYaw:
            c->Yaw(v[0]);
            return 1;
        case kOv3DPitch:
            c->Pitch(v[0]);
            return 1;
        case kOv3DDolly:
            // Dolly divides the distance to the focal point by the factor, so 2 halves it. A
            // factor of 0 or less is passed over.
            if (v[0] > 0) c->Dolly(v[0]);
            return 1;
        case kOv3DOrthogonalize:
            // Elevation does not turn the view-up vector, which can then lean towards the line of
            // sight; this sets it square again.
            c->OrthogonalizeViewUp();
            return 1;
        case kOv3DResetClipping:
            s->renderer->ResetCameraClippingRange();
            return 1;
        case kOv3DResetCamera:
            s->renderer->ResetCamera();
            return 1;
        case kOv3DLightAtCamera: {
            vtkLightCollection* lights = s->renderer->GetLights();
            lights->InitTraversal();
            if (vtkLight* first = lights->GetNextItem()) {
                // The light takes the camera's focal point as well as its position, so it shines
                // along the line of sight.
                first->SetPosition(c->GetPosition());
                first->SetFocalPoint(c->GetFocalPoint());
            }
            return 1;
        }
        case kOv3DPan:
            Pan(s, v);
            return 1;
        case kOv3DBounds:
            s->renderer->ComputeVisiblePropBounds(v);
            return 1;
        case kOv3DScale:
            // The scale is set, not multiplied in: 2 sent twice is still 2.
            ForEachActor(
                s, [](vtkActor* a, const double* z) { a->SetScale(1, 1, *z); }, v);
            return 1;
        case kOv3DBackgroundGet:
            s->renderer->GetBackground(v);
            return 1;
        case kOv3DBackgroundSet:
            s->renderer->SetBackground(v);
            return 1;
        case kOv3DLightGet:
            // Gives the position in v[0] to v[2] and the colour in v[3] to v[5]; 0 means the scene
            // has no light.
            if (vtkLight* l = MainLight(s)) {
                l->GetPosition(v);
                l->GetDiffuseColor(v + 3);
                return 1;
            }
            return 0;
        case kOv3DLightPosition:
            if (vtkLight* l = MainLight(s)) l->SetPosition(v);
            return 1;
        case kOv3DLightColour: {
            // The colour goes to each light, unlike the position above, which goes to the main one
            // alone.
            vtkLightCollection* lights = s->renderer->GetLights();
            lights->InitTraversal();
            while (vtkLight* l = lights->GetNextItem()) l->SetColor(v);
            return 1;
        }
        case kOv3DWireframe:
            ForEachActor(
                s,
                [](vtkActor* a, const double* on) {
                    if (*on != 0)
                        a->GetProperty()->SetRepresentationToWireframe();
                    else
                        a->GetProperty()->SetRepresentationToSurface();
                },
                v);
            return 1;
        case kOv3DDistance:
            v[0] = c->GetDistance();
            return v[0];
        case kOv3DParallel:
            v[0] = c->GetParallelProjection();
            v[1] = c->GetParallelScale();
            return v[0];
        case kOv3DParallelScale:
            c->SetParallelScale(v[0]);
            return 1;
        case kOv3DCameraStamp:
            // The stamp rises whenever the camera is changed, so two equal stamps mean it was left
            // alone in between.
            v[0] = static_cast<double>(c->GetMTime());
            return v[0];
        case kOv3DPrismCount:
            v[0] = static_cast<double>(s->prisms.size());
            return v[0];
        case kOv3DPrismHeightGet: {
            // The row travels as a double, which holds any 32-bit integer exactly. A row without a
            // prism gives height -1 and the result 0.
            auto it = s->prisms.find(static_cast<std::int32_t>(v[0]));
            v[1] = it == s->prisms.end() ? -1 : it->second.extrusion->GetScaleFactor();
            return it == s->prisms.end() ? 0 : 1;
        }
        case kOv3DStereo:
            // A switch that returns the new state, so the 0 here means stereo is now off, not that
            // the call failed.
            if (s->window->GetStereoRender()) {
                s->window->StereoRenderOff();
                return 0;
            }
            s->window->SetStereoTypeToRedBlue();
            s->window->StereoRenderOn();
            return 1;
        default:
            return 0;
    }
}

int Render(void* scene, int width, int height, std::uint32_t* pixels) {
    auto* s = static_cast<Scene3D*>(scene);
    if (width < 1 || height < 1 || !pixels) return 0;
    if (s->window->GetSize()[0] != width || s->window->GetSize()[1] != height)
        s->window->SetSize(width, height);
    s->window->Render();
    vtkNew<vtkUnsignedCharArray> data;
    // The corners are inclusive, hence the - 1, and the 0 asks for the back buffer.
    if (!s->window->GetRGBACharPixelData(0, 0, width - 1, height - 1, 0, data)) return 0;
    // A short read is refused here, before the loop below could run past its end.
    if (data->GetNumberOfTuples() < static_cast<vtkIdType>(width) * height) return 0;
    const unsigned char* p = data->GetPointer(0);
    // VTK's rows run upwards from the bottom.
    for (int y = 0; y < height; ++y) {
        // For a height of 3, output row 0 takes VTK's row 2. Each pixel is four bytes, and alpha
        // is left out, which gives the 0x00RRGGBB form View3DBitmapTexture reads.
        const unsigned char* row = p + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint32_t* out = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = (static_cast<std::uint32_t>(row[4 * x]) << 16) |
                     (static_cast<std::uint32_t>(row[4 * x + 1]) << 8) | row[4 * x + 2];
    }
    // Recorded only after the pixels were delivered. Pick and PickRow refuse to work until
    // rendered is set.
    s->width = width;
    s->height = height;
    s->rendered = true;
    return 1;
}

int Pick(void* scene, double x, double y, double out[3]) {
    auto* s = static_cast<Scene3D*>(scene);
    if (!s->rendered) return 0;
    // Draws again so that the depth buffer matches any camera or scene change made since the last
    // Render.
    s->window->Render();
    // The world point picker reads the depth under the point and gives 0
    // whatever it finds: the bounds below tell a surface from the background.
    s->picker->Pick(x, y, 0, s->renderer);
    s->picker->GetPickPosition(out);
    // A pick of the background lands on the far plane: no point.
    double bounds[6];
    s->renderer->ComputeVisiblePropBounds(bounds);
    // The slack is a hundredth of the extent, 2 for a scene 200 wide, so that a point on the very
    // edge still counts. The small constant keeps some slack when the extent is 0. Only x and y
    // are tested, not the height.
    const double slackX = (bounds[1] - bounds[0]) * 0.01 + 1e-9,
                 slackY = (bounds[3] - bounds[2]) * 0.01 + 1e-9;
    if (out[0] < bounds[0] - slackX || out[0] > bounds[1] + slackX || out[1] < bounds[2] - slackY ||
        out[1] > bounds[3] + slackY)
        return 0;
    return 1;
}

int PickRow(void* scene, double x, double y, std::int32_t* row) {
    auto* s = static_cast<Scene3D*>(scene);
    if (!s->rendered) return 0;
    vtkNew<vtkPropPicker> picker;
    if (!picker->PickProp(x, y, s->renderer)) return 0;
    // The picked actor is matched by pointer against the prisms. A grid surface matches none and
    // gives 0, and row is written only on a match.
    vtkActor* actor = picker->GetActor();
    for (const auto& p : s->prisms)
        if (p.second.actor == actor) {
            *row = p.first;
            return 1;
        }
    return 0;
}

// The entries are matched by position, so their order must follow the members of Ov3DApi exactly.
const Ov3DApi kView3DApi = {
    kView3DApiVersion, SceneCreate, SceneDestroy, AddLight, AddSurface, PrismTexture, PutPrism,
    RemovePrism,       PrismHeight, PrismRows,    Op,       Render,     Pick,         PickRow,
    ReplaceSurface};

}  // namespace

// C linkage and default visibility keep the name plain and exported, so the program can look it up
// after opening the library. The table is static and needs no freeing.
extern "C" __attribute__((visibility("default"))) const Ov3DApi* OvView3DEntries() {
    return &kView3DApi;
}
