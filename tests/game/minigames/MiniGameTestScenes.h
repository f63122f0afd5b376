#pragma once

// Scene files and pictures for the games, written into a test folder: the balls and dance games
// laid out as their scene base expects, with hit areas drawn from the built white picture.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora::test {

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A row of ball buttons 120 pixels apart from x = 100, y = 300, each 64 × 48 with a sprite
// "Image"; and one child that is not a button.
inline std::string ballsScene(int ballCount) {
    std::string balls;
    for (int i = 0; i < ballCount; ++i) {
        balls += R"(<SceneNode Type="ButtonNode"><Properties>
  <string Name="Name" Value="Ball)" +
                 std::to_string(i) + R"("/>
  <vector3d Name="Position" Value=")" +
                 std::to_string(100 + 120 * i) + R"(;300;1"/>
  <vector3d Name="Bounds" Value="64;48;0"/></Properties>
  <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Hit"/>
    <vector3d Name="Scale" Value="0.25;0.25;1"/>
    <atlasTexture Name="AtlasTexture" Value="images/White.png"/></Properties></SceneNode>
  <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Image"/></Properties></SceneNode>
</SceneNode>
)";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SceneNode Type="GMiniGameBallScene"><Properties>
  <string Name="Name" Value="TestBalls"/><vector3d Name="Position" Value="0;0;3000"/>
  <vector3d Name="Bounds" Value="1024;768;0"/></Properties>
<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Scene"/>
  <vector3d Name="Bounds" Value="1024;768;0"/></Properties>
<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Balls"/></Properties>
)" + balls +
           R"(<SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="NotABall"/></Properties></SceneNode>
</SceneNode></SceneNode></SceneNode>
)";
}

// The strip "Blocks" at x = 100 (400 wide), the "Line" at x = 300 (lineWidth wide) and the
// "Client" holder, all under "Scene".
inline std::string danceScene(int lineWidth, bool withClient = true) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SceneNode Type="GMiniGameDanceScene"><Properties>
  <string Name="Name" Value="TestDance"/><vector3d Name="Position" Value="0;0;3000"/>
  <vector3d Name="Bounds" Value="1024;768;0"/></Properties>
<SceneNode Type="ControlNode"><Properties><string Name="Name" Value="Scene"/>
  <vector3d Name="Bounds" Value="1024;768;0"/></Properties>
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Blocks"/>
    <vector3d Name="Position" Value="100;400;1"/><vector3d Name="Bounds" Value="400;10;0"/></Properties></SceneNode>
  <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Line"/>
    <vector3d Name="Position" Value="300;380;2"/><vector3d Name="Bounds" Value=")" +
           std::to_string(lineWidth) + R"(;40;0"/></Properties></SceneNode>
)" +
           (withClient
                ? R"(  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Client"/>
    <vector3d Name="Position" Value="500;300;1"/></Properties></SceneNode>
)"
                : "") +
           R"(</SceneNode></SceneNode>
)";
}

// A flat picture made by ImageMagick; false when the tool failed.
inline bool makePicture(const std::filesystem::path& file, const char* colour) {
    std::filesystem::create_directories(file.parent_path());
    const std::string command =
        "convert -size 32x32 xc:" + std::string(colour) + " '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace velmora::test
