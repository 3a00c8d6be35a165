/*
 * Writes small pictures and list files into temporary folders, loads them through a
 * CVideoEffectManager and checks the textures, sprites, FS pictures and overlay it then holds.
 * Names and pictures are kept in parallel lists, and a picture that cannot be loaded leaves a null
 * at its index so that later ones do not move. The sprite and overlay tests also compare default
 * effect blocks before and after loading, since those depend on which pictures are present.
 */
#include "Vidmeld/Effects/VideoEffectManager.h"

#include "EffectDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using effecttest::PixelOf;
using effecttest::Solid;
using effecttest::WriteDataPicture;
using effecttest::WriteText;

TEST(EffectPictureLoad, TextureNumberKIsRowKAndMissingFilesKeepTheirIndex)
{
    testfiles::TempFolder folder;
    WriteDataPicture(*Solid(3, 3, 0xFFFF0000), folder.File("stone.dat"));
    WriteDataPicture(*Solid(5, 4, 0xFF0000FF), folder.File("wood.dat"));
    testfiles::WriteBytes(folder.File("cloth.dat"), testfiles::Bytes(300, 0x55)); // not a picture
    // The comment line and the blank line must not take up a number, so four entries are expected
    // from these six lines.
    WriteText(folder.File("textures.txt"), "// number\tfile\r\n0\tstone\r\n1\tmissing\r\n\r\n2\twood\r\n3\tcloth\r\n");

    CVideoEffectManager manager;
    manager.LoadTextureList(folder.Folder(), folder.File("textures.txt"));
    const EffectPictureList& textures = manager.Textures();
    ASSERT_EQ(4u, textures.size());
    ASSERT_NE(nullptr, textures[0]);
    EXPECT_EQ(3u, textures[0]->GetWidth());
    EXPECT_EQ(0xFFFF0000u, PixelOf(textures[0].get(), 1, 1));
    // The null holds the place of the missing file; if it were dropped, wood would move from index
    // 2 to 1.
    EXPECT_EQ(nullptr, textures[1]);
    ASSERT_NE(nullptr, textures[2]);
    EXPECT_EQ(0xFF0000FFu, PixelOf(textures[2].get(), 4, 3));
    EXPECT_EQ(nullptr, textures[3]);
    EXPECT_EQ(CString("wood"), manager.TextureNames()[2]);

    // The load operations only append: loading again doubles the list.
    manager.LoadTextureImages(folder.Folder());
    EXPECT_EQ(8u, manager.Textures().size());
}

TEST(EffectPictureLoad, SpritesKeepTheirNamesAndEffect17FindsSixteen)
{
    testfiles::TempFolder folder;
    WriteDataPicture(*Solid(7, 2, 0xFF00FF00), folder.File("16.dat"));
    WriteDataPicture(*Solid(2, 9, 0xFF123456), folder.File("Star.dat"));
    testfiles::WriteBytes(folder.File("bad.dat"), testfiles::Bytes(10, 1)); // too short
    WriteText(folder.File("notes.txt"), "not a sprite");
    // A folder whose name ends like a picture file, which the sprite scan has to pass over.
    testfiles::fs::create_directories(folder.Path() / "sub.dat");

    CVideoEffectManager manager;
    manager.CreateDefaultEffectParams(nullptr, nullptr, 17); // no slot: nothing happens
    EXPECT_EQ(0u, manager.DefaultEffectParams(17).at(8)); // no sprite "16" yet
    manager.LoadSpriteImages(folder.Folder());
    // Three of the five items count: the text file and the folder are left out, while the broken
    // picture keeps its name.
    ASSERT_EQ(3, manager.SpriteNames().GetSize());
    ASSERT_EQ(3u, manager.Sprites().size());
    std::map<std::string, size_t> index;
    // Positions are looked up by name so that the test does not depend on the order in which the
    // folder is listed.
    for (INT_PTR i = 0; i < manager.SpriteNames().GetSize(); ++i)
        index[manager.SpriteNames()[i].GetString()] = size_t(i);
    ASSERT_EQ(1u, index.count("16"));
    ASSERT_EQ(1u, index.count("Star"));
    ASSERT_EQ(1u, index.count("bad"));
    EXPECT_EQ(7u, manager.Sprites()[index["16"]]->GetWidth());
    EXPECT_EQ(9u, manager.Sprites()[index["Star"]]->GetHeight());
    // A broken sprite keeps its index with a null picture, so names and pictures stay in step.
    EXPECT_EQ(nullptr, manager.Sprites()[index["bad"]]);
    EXPECT_EQ(int(index["Star"]), manager.FindSprite("star")); // ignoring case
    EXPECT_EQ(-1, manager.FindSprite("Sta"));                  // no substring match

    // The block of effect 17 now refers to a sprite picture.
    EffectParamBlock block;
    int size = 0;
    // The same call as before but with a slot, after sprite 16 has been loaded; the fields at
    // offsets 8 and 12 should now be 1.
    manager.CreateDefaultEffectParams(&block, &size, 17);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(28, size);
    const EffectParams params(block->data(), block->size(), &manager);
    EXPECT_EQ(1, params.Int32(8));
    EXPECT_EQ(1, params.Int32(12));
    EXPECT_EQ(&manager, params.Manager());
}

TEST(EffectPictureLoad, FsPicturesComeFromTheFsFolderBesideTheTable)
{
    testfiles::TempFolder folder;
    testfiles::fs::create_directories(folder.Path() / "FS");
    WriteDataPicture(*Solid(4, 4, 0xFFABCDEF), folder.File("FS/one.dat"));
    testfiles::WriteBytes(folder.File("FS/empty.dat"), {});
    WriteText(folder.File("fs.txt"), "one\tFirst\r\nempty\tSecond\r\nmissing\tThird\r\n");

    CVideoEffectManager manager;
    // Only the path of the table is given, so the loader has to find the FS folder from it.
    manager.LoadFsList(folder.File("fs.txt"));
    ASSERT_EQ(3u, manager.FsPictures().size());
    ASSERT_NE(nullptr, manager.FsPictures()[0]);
    EXPECT_EQ(0xFFABCDEFu, PixelOf(manager.FsPictures()[0].get(), 3, 3));
    // An empty file and an absent one end alike: a null picture in the row's place.
    EXPECT_EQ(nullptr, manager.FsPictures()[1]);
    EXPECT_EQ(nullptr, manager.FsPictures()[2]);
    EXPECT_EQ(CString("missing"), manager.FsNames()[2]);
}

TEST(EffectPictureLoad, OverlayPictureAndItsBlock)
{
    testfiles::TempFolder folder;
    auto picture = Solid(6, 3, 0xFF00AA00);
    const CLSID png = gdiplus_test::EncoderFor(u"image/png");
    ASSERT_EQ(Gdiplus::Ok, picture->Save(gdiplus_test::Wide(testfiles::HostSpelling(folder.File("over.png"))).c_str(), &png));

    CVideoEffectManager manager;
    // Read before any overlay is set, to show that the first byte turns from 0 to 1 because of the
    // picture.
    EXPECT_EQ(0u, manager.DefaultEffectParams(612).at(0));
    manager.SetOverlayPicture(folder.File("over.png"));
    ASSERT_NE(nullptr, manager.OverlayPicture());
    EXPECT_EQ(6u, manager.OverlayPicture()->GetWidth());
    EXPECT_EQ(folder.File("over.png"), manager.OverlayPicturePath());
    const std::vector<uint8_t> block = manager.DefaultEffectParams(612);
    EXPECT_EQ(1u, block.at(0));
    EXPECT_EQ(1u, block.at(4));

    // A path that cannot be loaded must also drop the earlier picture rather than leave it in use.
    manager.SetOverlayPicture(folder.File("none.png"));
    EXPECT_EQ(nullptr, manager.OverlayPicture());
}
