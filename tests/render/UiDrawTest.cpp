#include "RenderFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "render/TextLayout.h"

using namespace lumi::engine;

namespace {

// One 1280x720 canvas, so canvas units are screen pixels with the origin at the centre, y up.
struct UiDrawTest : RenderFixture {
    Canvas* canvas = nullptr;
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        canvas = Canvas::Create("Canvas", {1280.0f, 720.0f});
    }

    template <typename T>
    T* Make(const std::string& name, glm::vec2 centre, glm::vec2 size, RectTransform* parent = nullptr) {
        auto* box = RectTransform::Create(name, parent ? parent : canvas->gameObject()->GetComponent<RectTransform>());
        box->anchoredPosition = centre;
        box->sizeDelta = size;
        return box->gameObject()->AddComponent<T>();
    }
    // The screen rectangle of a box made by Make at the top level.
    static void ScreenBox(glm::vec2 centre, glm::vec2 size, int& x0, int& y0, int& x1, int& y1) {
        x0 = static_cast<int>(640 + centre.x - size.x / 2), x1 = static_cast<int>(640 + centre.x + size.x / 2);
        y0 = static_cast<int>(360 - centre.y - size.y / 2), y1 = static_cast<int>(360 - centre.y + size.y / 2);
    }
};

TEST_F(UiDrawTest, TextDrawsInkInsideItsRectAndNoneFarOutside) {
    struct Case {
        const char* what;
        const char* text;
        glm::vec2 size;
        int minLines;
    };
    const Case cases[] = {
        {"a short label", "Play", {300, 60}, 1},
        {"accents and a character the font lacks (a box)", "Élan ü \xEE\x80\x80 ß", {300, 60}, 1},
        {"a sentence wrapped at the box's width",
         "Lumi waves at you from the window of her little house in the woods",
         {220, 200},
         3},
        {"explicit line breaks", "one\ntwo\nthree", {300, 120}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec2 centre{-100.0f, 50.0f};
        auto* text = Make<Text>("Label", centre, c.size);
        text->text = c.text;
        text->fontSize = 20;
        text->color = {0.0f, 0.0f, 0.0f, 1.0f};
        Draw();
        int x0, y0, x1, y1;
        ScreenBox(centre, c.size, x0, y0, x1, y1);
        const Ink inside = Find(NotWhite, x0, y0, x1, y1);
        EXPECT_GT(inside.count, 100);
        // Glyph edges may bleed a pixel or two; nothing lands beyond that.
        const Ink all = Find(NotWhite);
        EXPECT_GE(all.minX, x0 - 2);
        EXPECT_LE(all.maxX, x1 + 2);
        EXPECT_GE(all.minY, y0 - 2);
        EXPECT_LE(all.maxY, y1 + 2);
        // Each line is about 23 px high at 20 px: the ink spans the lines asked for.
        EXPECT_GE(all.height(), 14 + (c.minLines - 1) * 20);
        Object::Destroy(text->gameObject());
    }
}

TEST_F(UiDrawTest, AFilledImageShowsItsShareAndAScrollViewClipsItsContent) {
    auto* bar = Make<Image>("Progress", {0, 200}, {400, 40});
    bar->color = {1.0f, 0.0f, 0.0f, 1.0f};
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->SetFillAmount(0.25f);

    auto* view = Make<ScrollRect>("Log", {0, -100}, {300, 100});
    auto* content = RectTransform::Create("Content", view->gameObject()->GetComponent<RectTransform>());
    content->sizeDelta = {300, 600};
    content->gameObject()->AddComponent<Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
    view->content = content;

    // A pie from the top, clockwise: half of it is the box's right half, and never past the box.
    auto* timer = Make<Image>("Timer", {400, 200}, {100, 100});
    timer->color = {0.0f, 0.6f, 0.0f, 1.0f};
    timer->type = Image::Type::Filled;
    timer->SetFillAmount(0.5f);
    const auto greenish = [](Pixel p) { return p.g > 100 && p.r < 60 && p.b < 60; };

    Draw();
    const Ink pie = Find(greenish);
    EXPECT_NEAR(pie.count, 5000, 150);
    EXPECT_NEAR(pie.minX, 1040, 2);
    EXPECT_NEAR(pie.maxX, 1089, 2);
    EXPECT_NEAR(pie.height(), 100, 2);
    timer->SetFillAmount(1.0f);
    Draw();
    EXPECT_NEAR(Find(greenish).count, 10000, 150);
    EXPECT_NEAR(Find(greenish).width(), 100, 2);
    const Ink red = Find(Reddish);
    EXPECT_NEAR(red.width(), 100, 2);  // a quarter of 400, from the left edge
    EXPECT_NEAR(red.minX, 440, 2);
    EXPECT_NEAR(red.height(), 40, 2);
    const Ink blue = Find(Bluish);
    EXPECT_NEAR(blue.width(), 300, 2);
    EXPECT_NEAR(blue.height(), 100, 2);  // not 600: the view clips it
    EXPECT_NEAR(blue.minY, 410, 2);
}

TEST_F(UiDrawTest, AButtonGreysWhenItCannotBeUsedAndAFocusedFieldShowsACaret) {
    auto* button = Make<Button>("Play", {-300, 0}, {200, 80});
    auto* image = button->gameObject()->AddComponent<Image>();
    image->color = {1.0f, 0.0f, 0.0f, 1.0f};
    Draw();
    const Pixel usable = At(340, 360);
    button->interactable = false;
    Draw();
    const Pixel greyed = At(340, 360);
    EXPECT_GT(usable.r, 240);
    EXPECT_LT(usable.g, 20);
    // Half see-through over white: a pale red.
    EXPECT_GT(greyed.g, 100);
    EXPECT_LT(greyed.r, 250);

    auto* field = Make<InputField>("Input", {200, 0}, {300, 60});
    auto* shown = Make<Text>("Text", {0, 0}, {300, 60}, field->gameObject()->GetComponent<RectTransform>());
    shown->color = {0.0f, 0.0f, 0.0f, 1.0f};
    field->textComponent = shown;
    field->TypeText("hi");  // typing focuses the field
    ASSERT_TRUE(field->isFocused());
    Draw();  // the caret blinks on for the first half of each second
    const Ink focused = Find(NotWhite, 690, 330, 990, 390);
    field->Submit();
    ASSERT_FALSE(field->isFocused());
    Draw();
    const Ink unfocused = Find(NotWhite, 690, 330, 990, 390);
    EXPECT_GT(unfocused.count, 20);  // the text itself
    EXPECT_GT(focused.count, unfocused.count);
    EXPECT_GT(focused.maxX, unfocused.maxX);
}

TEST_F(UiDrawTest, LayoutWrapsAtSpacesBreaksLongWordsAndAligns) {
    lumi::render::GlyphAtlas& atlas = *renderer->ui().atlas();
    using Layout = lumi::render::TextLayout;
    Layout::Options options;
    options.pixelSize = 20;
    options.boxWidth = 100;
    const Layout words = Layout::Make(atlas, "aaa bbb ccc ddd", options);
    EXPECT_EQ(words.lineCount, 2);
    EXPECT_LE(words.width, 100);
    const Layout longWord = Layout::Make(atlas, "abcdefghijklmnopqrstuvwxyz", options);
    EXPECT_GE(longWord.lineCount, 3);
    EXPECT_LE(longWord.width, 100);
    options.wrap = false;
    EXPECT_EQ(Layout::Make(atlas, "aaa bbb ccc ddd", options).lineCount, 1);
    options.horizontal = Layout::Align::End;
    const Layout right = Layout::Make(atlas, "ab", options);
    ASSERT_FALSE(right.glyphs.empty());
    EXPECT_NEAR(right.glyphs.back().pen.x + right.glyphs.back().glyph.advance, 100, 1);
    // Malformed bytes are characters of their own, never swallowed.
    std::size_t at = 0;
    EXPECT_EQ(Layout::NextCodepoint("\xC3\xA9", at), U'\u00E9');
    at = 0;
    EXPECT_EQ(Layout::NextCodepoint("\xFFz", at), U'\uFFFD');
    EXPECT_EQ(Layout::NextCodepoint("\xFFz", at), U'z');
}

}  // namespace

namespace {

TEST_F(UiDrawTest, ATextsAlignmentPlacesItsLinesInItsRect) {
    const glm::vec2 centre{0.0f, 0.0f}, size{600.0f, 200.0f};
    int x0, y0, x1, y1;
    ScreenBox(centre, size, x0, y0, x1, y1);
    struct Case {
        Text::Anchor anchor;
        double x, y;  // where the ink's centre sits, as shares of the rect from its top left
    } cases[] = {
        {Text::Anchor::UpperLeft, 0.0, 0.0},    {Text::Anchor::UpperCenter, 0.5, 0.0},
        {Text::Anchor::MiddleRight, 1.0, 0.5},  {Text::Anchor::MiddleCenter, 0.5, 0.5},
        {Text::Anchor::LowerLeft, 0.0, 1.0},    {Text::Anchor::LowerRight, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        auto* text = Make<Text>("Label", centre, size);
        text->text = "Lumi";
        text->fontSize = 24;
        text->color = {0.0f, 0.0f, 0.0f, 1.0f};
        text->alignment = c.anchor;
        Draw();
        const Ink ink = Find(NotWhite);
        ASSERT_GT(ink.count, 50);
        // The ink is a word's size; its free room is the rest of the rect.
        const double expectedX = x0 + ink.width() / 2.0 + c.x * (size.x - ink.width());
        const double expectedY = y0 + ink.height() / 2.0 + c.y * (size.y - ink.height());
        EXPECT_NEAR(ink.centreX(), expectedX, 6.0);
        EXPECT_NEAR(ink.centreY(), expectedY, 12.0);  // the line box is taller than the ink
        Object::Destroy(text->gameObject());
    }
}

}  // namespace

#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "engine/RenderTexture.h"

namespace {

TEST_F(UiDrawTest, ACameraDrawsIntoATextureThatAnImageShows) {
    MakeCamera();  // the main camera looks away from the square, which is behind it
    auto square = std::make_shared<Mesh>();
    square->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    square->normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
    square->indices = {0, 1, 2, 0, 2, 3};
    auto* object = GameObject::Create("Face");
    object->transform().localPosition = {0.0f, 0.0f, 20.0f};
    auto* drawn = object->AddComponent<MeshRenderer>();
    drawn->mesh = square;
    drawn->color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto* closeUp = GameObject::Create("FaceCamera");
    closeUp->transform().localPosition = {0.0f, 0.0f, 17.0f};
    auto* camera = closeUp->AddComponent<Camera>();
    camera->LookAt({0.0f, 0.0f, 20.0f});
    camera->targetTexture = std::make_shared<RenderTexture>(256, 256);
    EXPECT_NE(Camera::Main(), camera) << "a camera drawing into a texture is not the screen's";

    const glm::vec2 centre{300.0f, 100.0f}, size{200.0f, 200.0f};
    auto* portrait = Make<Image>("Portrait", centre, size);
    portrait->texture = camera->targetTexture;
    Draw();
    int x0, y0, x1, y1;
    ScreenBox(centre, size, x0, y0, x1, y1);
    const Ink red = Find(Reddish);
    ASSERT_GT(red.count, 2000);
    EXPECT_GE(red.minX, x0 - 1);
    EXPECT_LE(red.maxX, x1 + 1);
    EXPECT_GE(red.minY, y0 - 1);
    EXPECT_LE(red.maxY, y1 + 1);
    EXPECT_NEAR(red.centreX(), 640 + centre.x, 3);
    EXPECT_NEAR(red.centreY(), 360 - centre.y, 3);
    EXPECT_EQ(Find(Reddish, 0, 0, x0 - 2, 720).count, 0) << "the main picture does not show the square";
    EXPECT_EQ(renderer->TexturePicturesDrawn(), 1);

    // A picture no visible image shows costs no drawing; shown again, it is drawn that frame.
    portrait->gameObject()->SetActive(false);
    Draw();
    EXPECT_EQ(renderer->TexturePicturesDrawn(), 0);
    portrait->gameObject()->SetActive(true);
    Draw();
    EXPECT_EQ(renderer->TexturePicturesDrawn(), 1);
    EXPECT_GT(Find(Reddish).count, 2000);

    // With its camera off, the image has no picture to show.
    closeUp->SetActive(false);
    Draw();
    EXPECT_EQ(Find(Reddish).count, 0);
}

}  // namespace

namespace {

TEST_F(UiDrawTest, AnImageShowsItsSpritesPictureOrItsFlatColourWithoutOne) {
    const glm::vec2 size{128.0f, 128.0f};
    auto* gem = Make<Image>("Gem", {-200.0f, 0.0f}, size);
    gem->sprite = "ruby";
    auto* unknown = Make<Image>("Unknown", {200.0f, 0.0f}, size);
    unknown->sprite = "no such sprite";
    unknown->color = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw();
    int x0, y0, x1, y1;
    ScreenBox({-200.0f, 0.0f}, size, x0, y0, x1, y1);
    // The gem: red in the middle of its box, the clear ground showing at its corners.
    const Ink red = Find(Reddish, x0, y0, x1, y1);
    EXPECT_GT(red.count, 128 * 128 / 4);
    EXPECT_LT(red.count, 128 * 128 * 3 / 4);
    EXPECT_FALSE(NotWhite(At(x0 + 2, y1 - 3))) << "a corner of the sprite is clear";
    EXPECT_TRUE(Reddish(At((x0 + x1) / 2, (y0 + y1) / 2)));
    // No picture: the whole box in the image's colour.
    ScreenBox({200.0f, 0.0f}, size, x0, y0, x1, y1);
    EXPECT_NEAR(Find(Bluish, x0, y0, x1, y1).count, 128 * 128, 300);
}

}  // namespace

namespace {

// 16x16, in quadrants: red at the top left, blue at the top right, green under them.
std::shared_ptr<const PixelImage> Quadrants() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool top = y < 8, left = x < 8;
            const std::uint8_t r = top && left ? 255 : 0, g = top ? 0 : 200, b = top && !left ? 255 : 0;
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    return std::make_shared<const PixelImage>(16, 16, std::move(rgba));
}

TEST_F(UiDrawTest, APictureMadeAtRunTimeShowsUprightInItsRectAndIsReleasedWhenDropped) {
    const glm::vec2 centre{-150.0f, 80.0f}, size{200.0f, 200.0f};
    auto* photo = Make<Image>("Photo", centre, size);
    photo->sprite = "ruby";  // the picture stands in place of the sprite
    photo->picture = Quadrants();
    auto* copy = Make<Image>("Copy", {300.0f, -200.0f}, {64.0f, 64.0f});
    copy->picture = photo->picture;
    Draw();
    int x0, y0, x1, y1;
    ScreenBox(centre, size, x0, y0, x1, y1);
    const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    // Each colour fills its quadrant (blended a few pixels at the seams), and none spills out.
    const Ink red = Find(Reddish, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
    EXPECT_NEAR(red.count, 100 * 100, 800);
    EXPECT_NEAR(red.centreX(), (x0 + midX) / 2.0, 4);
    EXPECT_NEAR(red.centreY(), (y0 + midY) / 2.0, 4);
    const int copyRed = Find(Reddish, 908 - 2, 528 - 2, 972 + 2, 592 + 2).count;
    EXPECT_NEAR(copyRed, 32 * 32, 150);
    EXPECT_EQ(Find(Reddish).count, red.count + copyRed) << "red outside the two images";
    const Ink blue = Find(Bluish, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
    EXPECT_NEAR(blue.count, 100 * 100, 800);
    EXPECT_NEAR(blue.centreX(), (midX + x1) / 2.0, 4);
    EXPECT_NEAR(blue.centreY(), (y0 + midY) / 2.0, 4);
    const auto greenish = [](Pixel p) { return p.g > 100 && p.g > 2 * p.r && p.g > 2 * p.b; };
    const Ink green = Find(greenish, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
    EXPECT_NEAR(green.count, 200 * 100, 1500);
    EXPECT_NEAR(green.centreY(), (midY + y1) / 2.0, 4);
    // The small copy shows the same picture, uploaded once for both.
    EXPECT_EQ(renderer->ui().PicturesHeld(), 1u);

    // The tint colours it as it does a sprite.
    photo->color = {0.0f, 0.0f, 0.0f, 1.0f};
    Draw();
    EXPECT_EQ(Find(Reddish, x0, y0, x1, y1).count, 0);
    EXPECT_GT(Find(NotWhite, x0, y0, x1, y1).count, 200 * 200 - 800);

    // Dropped by every image, it leaves the GPU; a new one is uploaded in its place.
    photo->picture.reset();
    copy->picture.reset();
    Draw();
    EXPECT_EQ(renderer->ui().PicturesHeld(), 0u);
    copy->picture = Quadrants();
    Draw();
    EXPECT_EQ(renderer->ui().PicturesHeld(), 1u);
}

}  // namespace
