/*
 * Holds the main window's menu structure as plain data: the top-level names, and one row for each
 * command with its menu path, caption, shortcut and what it needs to be enabled. Both lists are
 * built on first call and never changed afterwards, so the returned references stay valid until
 * the program ends. The order of the calls that fill the table is the order of the menus, so
 * moving a line moves the command.
 */
#include "app/main/Commands.h"

namespace lumivra {

const std::vector<QString>& MainMenus() {
    // The part of a table path before the first "|" is one of these names, spelled the same way.
    static const std::vector<QString> menus = {
        QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Image"), QStringLiteral("Layers"),
        QStringLiteral("Selection"), QStringLiteral("Filters"), QStringLiteral("Tools"), QStringLiteral("View"),
        QStringLiteral("Window"), QStringLiteral("Help")};
    return menus;
}

const std::vector<TCommandDef>& CommandTable() {
    using N = TCommandNeeds;
    // The lambda runs once, at the first call, and lets a const vector be filled step by step.
    static const std::vector<TCommandDef> table = [] {
        std::vector<TCommandDef> t;
        // A row that names only menu and caption has no shortcut and needs a document. To give a
        // different need, the shortcut must be passed too, as "" when there is none.
        auto add = [&t](const char* menu, const char* caption, const char* key = "", N needs = N::Document) {
            t.push_back({QString::fromUtf8(menu), QString::fromUtf8(caption), QString::fromUtf8(key), needs});
        };
        // Adds several rows of one menu that share the same need. None of them gets a shortcut, so
        // a command that has one needs its own add call.
        auto many = [&add](const char* menu, std::initializer_list<const char*> captions, N needs = N::Document) {
            for (const char* c : captions) add(menu, c, "", needs);
        };
        // File
        add("File", "Create..", "Ctrl+N", N::Nothing);
        add("File", "Open", "Ctrl+O", N::Nothing);
        add("File", "Open From URL", "", N::Nothing);
        add("File", "Scan Image..", "", N::Nothing);
        add("File", "Close");
        add("File", "Close All");
        add("File", "Save", "Ctrl+S");
        add("File", "Save as", "Shift+Ctrl+S");
        // The only row that asks for two open documents.
        add("File", "Save All", "", N::TwoDocuments);
        add("File", "Save for Web", "Shift+Ctrl+Alt+S");
        // Enabled without a document, unlike the neighbouring save and print commands.
        add("File", "Batch..", "", N::Nothing);
        add("File", "Print Preview..", "Ctrl+Alt+P");
        add("File", "Print", "Ctrl+P");
        add("File", "Exit", "Ctrl+Q", N::Nothing);
        // Edit
        add("Edit", "Undo", "Ctrl+Z");
        add("Edit", "Redo");
        add("Edit", "Clear History");
        add("Edit", "Cut", "Ctrl+X");
        add("Edit", "Copy", "Ctrl+C");
        add("Edit", "Paste", "Ctrl+V");
        add("Edit", "Paste in New Layer", "Ctrl+Alt+V");
        add("Edit", "Paste Stretched");
        add("Edit", "Paste as New Picture");
        // Captions are not unique: "Delete" is also in Layers, and "Curves.." is in both
        // Image|Adjust and Tools|Managers. Only menu path and caption together identify a command.
        add("Edit", "Delete", "Del");
        add("Edit", "Crop selection");
        add("Edit", "Fill", "Shift+F5");
        // Image
        add("Image|Adjust", "Brightness/Contrast..");
        // Shortcuts are distinct over the whole table. Keep them so, because Qt triggers neither
        // of two enabled actions that share a key in the same window.
        add("Image|Adjust", "Channels Intensive..", "Ctrl+B");
        add("Image|Adjust", "Hue/Saturation/Value..");
        add("Image|Adjust", "Hue/Saturation/Lightness..", "Ctrl+U");
        add("Image|Adjust", "Equalize..");
        add("Image|Adjust", "Gamma..");
        add("Image|Adjust", "Palette..");
        add("Image|Adjust", "Curves..", "Ctrl+M");
        add("Image|Adjust", "Colorize to Foreground");
        add("Image|Adjust", "Convert to Palette..");
        add("Image|Adjust", "Quick desaturate", "Shift+Ctrl+U");
        add("Image|Adjust", "Invert", "Ctrl+I");
        add("Image|Auto Adjust", "Auto Correction", "Shift+Ctrl+B");
        many("Image|Auto Adjust", {"Auto White", "Auto Enhance", "Auto Enhance 2", "Wallis Filter"});
        many("Image|Animation", {"Create Animation", "Delete Animation"});
        // Image is filled in turns, plain commands between submenus, so these three come after
        // Animation and before Rotate. Joining the two plain groups into one call would change the
        // menu.
        many("Image", {"Image size..", "Canvas size..", "Tile.."});
        many("Image|Rotate", {"Rotate Right", "Rotate Left", "Arbitrary.."});
        many("Image", {"Calculations..", "Auto Transparency", "Auto Crop"});
        // Layers
        add("Layers", "Layer Properties..");
        add("Layers|Create layer", "White");
        add("Layers|Create layer", "Transparent", "Shift+Ctrl+N");
        add("Layers|Create layer", "From Selection", "Ctrl+J");
        many("Layers", {"Move Up", "Move Down", "Lock", "Unlock", "Delete", "Flattern image", "Layer effects..",
                        "Export.."});
        // Selection
        add("Selection", "All", "Ctrl+A");
        add("Selection", "None", "Ctrl+D");
        add("Selection", "Inverse", "Shift+Ctrl+I");
        many("Selection", {"Color Range..", "Modify.."});
        // Filters
        many("Filters|Imitation", {"Gravure..", "Newspaper..", "Canvas..", "Glass.."});
        many("Filters|Stylize", {"Emboss", "BumpMap..", "Morph..", "Trace..", "Mosaic..", "Posterize..", "Spray..",
                                 "Simplify..", "Threshold.."});
        // The slash is part of the submenu's name; only "|" separates levels.
        many("Filters|Blur/Sharpen", {"Blur", "Blur More", "Average", "Sharpen..", "Gaussian Blur..", "Split Blur..",
                                        "Wind Blur..", "Zoom Blur..", "Radial Blur.."});
        many("Filters|Deformations", {"Wave..", "Rectangular to polar", "Polar to rectangular", "Lens..", "Wave 2..",
                                      "Twist..", "Triangles..", "Ripple Random..", "Ripple Triangle..",
                                      "Ripple Tooth..", "Fish Eye..", "Shake..", "Shake Down.."});
        many("Filters|Render", {"Clouds", "Lens Flare..", "Split Light..", "Marble..", "Lightness..", "Darkness.."});
        many("Filters|Noise", {"Add Mono Noise..", "Add Color Noise..", "Remove Noise..", "Median Filter",
                               "Advanced Noise Remove.."});
        many("Filters|Color", {"Sepia", "Equal Colors..", "Solorize.."});
        many("Filters|Edges", {"Edge Detection", "Shen-Castan Edge Detection"});
        many("Filters|Other", {"User Filter..", "Offset..", "Seamless..", "Mask Mandelbrot.."});
        // Tools
        add("Tools", "Options..", "", N::Nothing);
        // The need after the list applies to every caption in it, so the managers open without a
        // document.
        many("Tools|Managers", {"Colors..", "Brushes..", "Gradients..", "Curves..", "Reload"}, N::Nothing);
        many("Tools", {"Notes..", "Picture Browser..", "Screen capture.."}, N::Nothing);
        // Falls back to the default need, so it is disabled without a picture although the other
        // Tools commands are not.
        add("Tools", "Set As Desktop WallPaper");
        // View
        many("View", {"Zoom in", "Zoom out", "Actual size"});
        // Window
        add("Window", "Layers", "F7", N::Nothing);
        add("Window", "Navigator", "", N::Nothing);
        add("Window", "Info", "F8", N::Nothing);
        add("Window", "Pixel preview", "", N::Nothing);
        add("Window", "Histogram", "", N::Nothing);
        add("Window", "Toggle all", "", N::Nothing);
        // Help
        many("Help", {"Help Topics", "Index..", "About.."}, N::Nothing);
        return t;
    }();
    return table;
}

} // namespace lumivra
