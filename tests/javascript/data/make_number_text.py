#!/usr/bin/env python3
# Writes number_text.txt (python3 make_number_text.py > number_text.txt): doubles with the object layer's expected text
# (shortest round-trip digits from Python's repr, laid out by the layer's
# thresholds) and decimal forms whose value Python's float() reads.
import random, struct, sys

def bits(x): return struct.unpack('<Q', struct.pack('<d', x))[0]

def digits_of(x):
    # repr gives the shortest round-trip digits; split into d1..dk and n (0.d1..dk * 10^n).
    r = repr(abs(x))
    if 'e' in r:
        mant, exp = r.split('e'); exp = int(exp)
    else:
        mant, exp = r, 0
    if '.' in mant:
        ip, fp = mant.split('.')
    else:
        ip, fp = mant, ''
    if fp == '0': fp = ''
    ds = (ip + fp).lstrip('0')
    lead = len(ip) if ip.strip('0') else -(len(fp) - len(fp.lstrip('0')))
    n = exp + lead
    ds = ds.rstrip('0')
    return ds, n

def layout(x):
    if x == 0: return '0'
    ds, n = digits_of(x)
    k = len(ds)
    s = '-' if x < 0 else ''
    if n < -5 or n > k + 20:
        e = n - 1
        s += ds[0] + ('.' + ds[1:] if k > 1 else '') + 'e' + ('-' if e < 0 else '+') + str(abs(e))
    elif n <= 0:
        s += '0.' + '0' * (-n) + ds
    elif k > n:
        s += ds[:n] + '.' + ds[n:]
    else:
        s += ds + '0' * (n - k)
    return s

rng = random.Random(20240611)
values = [0.1, 1/3, 123.456, 5e-324, 1.7976931348623157e308, 1e21, 1e20, 1.5e21, 1.2e22, 0.000001, 0.0000001,
          0.00000123, 0.000000123, -2.5, 2.5, 1.0, 10.0, 100.0, 0.5, float(2**53), float(2**53 + 2), float(2**63), 1e-5, 1e-6, 1e-7,
          123e18, 123e19, 123e-20, 2.2250738585072014e-308, 2.225073858507201e-308, 4.9e-324, 9007199254740993.0,
          0.30000000000000004, 1e300, 1e-300, 255.0, -0.5, 12345678901234567890.0, 1e22, 1e23, 3.0e-7, 9.999999999999999e20]
while len(values) < 10200:
    kind = rng.randrange(5)
    if kind == 0:   # any finite bit pattern
        while True:
            b = rng.getrandbits(64)
            x = struct.unpack('<d', struct.pack('<Q', b))[0]
            if x == x and abs(x) != float('inf') and x != 0: break
    elif kind == 1: x = rng.uniform(-1e6, 1e6)
    elif kind == 2: x = rng.uniform(0, 1) * 10.0 ** rng.randint(-30, 30)
    elif kind == 3: x = float(rng.randint(-10**18, 10**18))
    else:           x = rng.randint(1, 10**rng.randint(1, 17)) / 10.0 ** rng.randint(1, 25)
    if x != 0: values.append(x)
out = []
for x in values:
    forms = [repr(x), '%.17e' % x, '%.20g' % x, ' %r\t' % x]
    for f in forms: assert float(f) == x
    out.append('%016x %s %s' % (bits(x), layout(x), ' '.join(f.strip() for f in forms[:2])))
sys.stdout.write('# bits, the layer\'s text, then decimal texts that read back to the same double (Python repr and %.17e)\n')
sys.stdout.write('\n'.join(out) + '\n')
