#!/usr/bin/env bash
# Cell store and formatter against openpyxl (cells) and ssf (formatting), in one run.
#   bench/ss_model_bench.sh [numeric] [strings] [formatted] [peer numeric] [peer strings] [peer formatted]
# The peers run on smaller counts (openpyxl needs about 0.5 KB per cell); compare per-cell figures.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$here"
bench_workdir bench
N=${1:-10000000}; S=${2:-1000000}; F=${3:-10000000}
PN=${4:-1000000}; PS=${5:-100000}; PF=${6:-1000000}
JOBS="${JOBS:-3}" bench_build build-bench ss_model_bench -DQUORLANE_BUILD_BENCH=ON
echo "== ours"
bench_show build-bench/bench/ss_model_bench "$N" "$S" "$F"
echo "== openpyxl"
bench_show /usr/bin/python3 bench/ss_model_peer.py "$PN" "$PS"
echo "== ssf (npm)"
SSF=build-bench/ssf
[ -d "$SSF/node_modules/ssf" ] || npm install --no-audit --no-fund --prefix "$SSF" ssf >/dev/null
node -e '
const S=require(process.argv[1]); const n=+process.argv[2];
const codes=["General","0","0.00","#,##0","#,##0.00","0%","0.00E+00","# ?/?","m/d/yy","d-mmm-yy","h:mm:ss","[$\u20ac-407] #,##0.00;[Red]-#,##0.00"];
const t=Date.now(); let c=0;
for(let i=0;i<n;i++) c+=S.format(codes[i%12],(i%100000)*0.37+1).length;
console.log("ssf format: "+n+" values through 12 codes in "+((Date.now()-t)/1000).toFixed(2)+" s ("+c+" chars)");
' "$(pwd)/$SSF/node_modules/ssf" "$PF"
