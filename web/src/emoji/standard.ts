// The standard emoji: one ordered table from an emoji to its keywords. The first keyword of a row is
// its shortcode, written between two colons; the first row wins a shortcode that two rows share.

/** One row per line: the emoji, a blank, then its keywords. */
const TABLE = `
😀 grinning happy
😃 smiley happy
😄 smile happy
😁 grin teeth
😆 laughing satisfied
😅 sweat smile
🤣 rofl rolling laughing
😂 joy tears laughing lol
🙂 slight smile
🙃 upside down
😉 wink
😊 blush happy
😇 innocent halo angel
🥰 smiling hearts love
😍 heart eyes love
🤩 star struck
😘 kissing heart
😗 kissing
😚 kissing closed eyes
😙 kissing smiling eyes
😋 yum tasty
😛 tongue
😜 wink tongue crazy
🤪 zany crazy
😝 tongue squinting
🤑 money mouth
🤗 hugging hug
🤭 hand over mouth giggle
🤔 thinking hmm
🤨 raised eyebrow skeptic
😐 neutral
😑 expressionless
😶 no mouth
😏 smirk
🙄 eye roll
😬 grimacing
😌 relieved
😔 pensive sad
😪 sleepy
😴 sleeping zzz
😷 mask sick
🤒 thermometer sick
🤢 nauseated sick
🤮 vomiting sick
🥵 hot sweating
🥶 cold freezing
😵 dizzy
🤯 exploding mind blown
🤠 cowboy
🥳 partying party celebrate
😎 sunglasses cool
🤓 nerd geek
😕 confused
😟 worried
🙁 frowning sad
☹️ frowning sad
😮 open mouth surprised
😯 hushed surprised
😲 astonished shocked
😳 flushed embarrassed
🥺 pleading puppy eyes
😨 fearful scared
😰 anxious sweat
😥 sad relieved
😢 cry tear sad
😭 sob crying
😱 scream fear
😞 disappointed
😓 sweat
😩 weary tired
😫 tired
😤 triumph huff
😡 rage angry
😠 angry mad
🤬 cursing swearing
😈 smiling imp devil
👿 imp devil angry
💀 skull dead
☠️ skull crossbones
💩 poop
🤡 clown
👹 ogre monster
👻 ghost boo
👽 alien
👾 space invader game
🤖 robot
😺 cat smiley
😸 cat grin
😹 cat joy tears
😻 cat heart eyes
🙀 cat weary scream
😿 cat crying
🙈 see no evil monkey
🙉 hear no evil monkey
🙊 speak no evil monkey
👋 wave hello bye
🤚 raised back hand
🖐️ hand splayed
✋ hand raised high five
🖖 vulcan spock
👌 ok perfect
✌️ victory peace
🤞 crossed fingers luck
🤘 metal rock horns
👈 point left
👉 point right
👆 point up
🖕 middle finger
👇 point down
👍 thumbsup like yes
👎 thumbsdown dislike no
✊ fist raised
👊 punch fist bump
👏 clap applause
🙌 raised hands hooray
🤝 handshake deal
🙏 pray please thanks
🤳 selfie
💪 muscle strong flex
🧠 brain smart
👀 eyes look
👅 tongue taste
👶 baby
🚶 walking walk
🏃 running run
💃 dancer dance
🕺 man dancing dance
👯 dancers party
🧘 lotus yoga meditate
💑 couple heart love
🐶 dog puppy
🐱 cat kitten
🐰 rabbit bunny
🦊 fox
🐻 bear
🐼 panda
🐯 tiger
🦁 lion
🐮 cow
🐷 pig
🐸 frog
🐵 monkey
🐔 chicken
🐧 penguin
🐦 bird
🦆 duck
🦅 eagle
🦉 owl
🐺 wolf
🦄 unicorn
🐝 bee honeybee
🦋 butterfly
🐢 turtle
🐍 snake
🐙 octopus
🐠 fish tropical
🐳 whale
💐 bouquet flowers
🌸 cherry blossom flower
🌹 rose flower
🌻 sunflower flower
🌷 tulip flower
🌴 palm tree
🌵 cactus
🍀 four leaf clover luck
🌍 earth globe world
🌙 moon crescent night
⭐ star
🌟 glowing star
✨ sparkles shiny
⚡ zap lightning
🔥 fire hot lit
🌈 rainbow
☀️ sun sunny
☁️ cloud
❄️ snowflake cold
💧 droplet water
🌊 ocean wave sea
🍎 apple red fruit
🍊 orange tangerine fruit
🍋 lemon fruit
🍌 banana fruit
🍉 watermelon fruit
🍇 grapes fruit
🍓 strawberry fruit
🍑 peach fruit
🥥 coconut
🍆 eggplant
🍞 bread
🍔 hamburger burger
🍟 fries
🍕 pizza
🌮 taco
🍿 popcorn
🍣 sushi
🍦 icecream
🍩 doughnut donut
🍪 cookie
🎂 birthday cake
🍰 cake slice
☕ coffee hot drink
🍵 tea
🍺 beer drink
🍻 beers cheers
🍷 wine drink
🍸 cocktail drink
⚽ soccer football ball
🏀 basketball ball
🏈 football american
⚾ baseball ball
🎾 tennis ball
🏐 volleyball ball
🎱 billiards pool
🏆 trophy winner
🎮 video game controller
🎲 dice game
🎯 dart target bullseye
🎨 art palette paint
🎤 microphone karaoke sing
🎧 headphones music
🎵 music note
🎶 notes music
🎸 guitar music
🎹 piano keyboard music
🎉 tada party celebrate
🎊 confetti party
🎈 balloon party
🎁 gift present
📱 phone mobile
💻 laptop computer
📷 camera photo
🎥 movie camera film
💡 bulb idea
📚 books read
✉️ envelope mail letter
📦 package box
🔒 lock secure
🔑 key
💰 money bag
💎 gem diamond
⏰ alarm clock
🚀 rocket launch
✈️ airplane plane travel
🏠 house home
❤️ heart red love
🧡 orange heart
💛 yellow heart
💚 green heart
💙 blue heart
💜 purple heart
🖤 black heart
🤍 white heart
💔 broken heart
💕 two hearts
💖 sparkling heart
💘 cupid heart arrow
💯 hundred 100 perfect
💥 boom collision
💦 sweat drops
💬 speech bubble
💤 zzz sleep
✅ check mark yes
❌ cross mark no
❓ question
❗ exclamation
⚠️ warning caution
🚫 prohibited no
🔴 red circle
🟠 orange circle
🟡 yellow circle
🟢 green circle
🔵 blue circle
🟣 purple circle
⚫ black circle
⚪ white circle
🟤 brown circle
🔔 bell notification
📢 loudspeaker announce
📌 pushpin pin
📎 paperclip attach
✂️ scissors cut
🔧 wrench tool
🔨 hammer tool
`;

export interface StandardEmoji {
  emoji: string;
  keywords: string;
}

export const STANDARD_EMOJI: readonly StandardEmoji[] = TABLE.trim().split('\n').map((line) => {
  const blank = line.indexOf(' ');
  return { emoji: line.slice(0, blank), keywords: line.slice(blank + 1) };
});

/** `emojiShortcodes`: the first keyword of each row, lower-cased, to the first row's emoji. */
export const EMOJI_SHORTCODES: ReadonlyMap<string, string> = (() => {
  const map = new Map<string, string>();
  for (const row of STANDARD_EMOJI) {
    const code = row.keywords.split(' ')[0]!.toLowerCase();
    if (!map.has(code)) map.set(code, row.emoji);
  }
  return map;
})();

/** A picker tab of standard emoji: the rows from one start of the table to the next. */
export interface StandardCategory {
  key: string;
  label: string;
  icon: string;
  emojis: string[];
}

// The row each group of the table starts at; a group may start more than once (a few objects
// come last, after the symbols).
const GROUP_STARTS: ReadonlyArray<readonly [emoji: string, key: string, label: string]> = [
  ['\u{1F600}', '__std_smileys', 'Smileys'],
  ['\u{1F44B}', '__std_people', 'People'],
  ['\u{1F436}', '__std_nature', 'Animals & Nature'],
  ['\u{1F34E}', '__std_food', 'Food & Drink'],
  ['\u26BD', '__std_activities', 'Activities'],
  ['\u{1F4F1}', '__std_objects', 'Objects'],
  ['\u2764\uFE0F', '__std_symbols', 'Symbols'],
  ['\u{1F514}', '__std_objects', 'Objects'],
];

/** The standard emoji by group, in the table's order; each group's icon is its first emoji. */
export const STANDARD_CATEGORIES: readonly StandardCategory[] = (() => {
  const groups = new Map<string, StandardCategory>();
  let current: StandardCategory | null = null;
  for (const row of STANDARD_EMOJI) {
    const start = GROUP_STARTS.find(([emoji]) => emoji === row.emoji);
    if (start) {
      const [, key, label] = start;
      current = groups.get(key) ?? { key, label, icon: row.emoji, emojis: [] };
      groups.set(key, current);
    }
    current?.emojis.push(row.emoji);
  }
  return [...groups.values()];
})();
